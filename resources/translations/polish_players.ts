<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>MainWindow</name>
    <message><source>No selected devices.</source><translation>Nie wybrano urządzeń.</translation></message>
    <message><source>Login to device: %1</source><translation>Logowanie do urządzenia: %1</translation></message>
    <message><source>Change password for device: %1</source><translation>Zmiana hasła urządzenia: %1</translation></message>
    <message><source>Choose dir</source><translation>Wybierz katalog</translation></message>
</context>
<context>
    <name>ProgressDialogue</name>
    <message><source>Progress Dialogue</source><translation>Postęp przesyłania</translation></message>
    <message><source>upload/download files to/from:</source><translation>wysyłanie/pobieranie plików do/z:</translation></message>
    <message><source>Close</source><translation>Zamknij</translation></message>
    <message><source>Cancel</source><translation>Anuluj</translation></message>
    <message><source>Download files from devices:</source><translation>Pobierz pliki z urządzeń:</translation></message>
    <message><source>The player is no longer in the device list.</source><translation>Odtwarzacza nie ma już na liście urządzeń.</translation></message>
    <message><source>No progress and no answer from the player for %1 s.</source><translation>Brak postępu i odpowiedzi od odtwarzacza przez %1 s.</translation></message>
    <message><source>cancelled</source><translation type="vanished">anulowano</translation></message>
    <message><source>players at once</source><translation>odtwarzaczy naraz</translation></message>
    <message><source>How many players receive or send their files at the same time</source><translation>Ile odtwarzaczy jednocześnie odbiera lub wysyła swoje pliki</translation></message>
</context>
<context>
    <name>DeviceProgressWidget</name>
    <message><source>Form</source><translation>Formularz</translation></message>
</context>
<context>
    <name>TransferResults</name>
    <message><source>The player&apos;s configuration was not downloaded.</source><translation>Konfiguracja odtwarzacza nie została pobrana.</translation></message>
    <message><source>The downloaded configuration could not be read.</source><translation>Nie można odczytać pobranej konfiguracji.</translation></message>
</context>
</TS>
