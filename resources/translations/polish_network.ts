<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>TcpClient</name>
    <message>
        <source>Connection timed out</source>
        <translation>Przekroczono czas oczekiwania na połączenie</translation>
    </message>
    <message>
        <source>The device closed the connection</source>
        <translation>Urządzenie zamknęło połączenie</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Błąd połączenia</translation>
    </message>
    <message>
        <source>Cannot connect to device %1: %2</source>
        <translation>Nie można połączyć się z urządzeniem %1: %2</translation>
    </message>
    <message>
        <source>Configurator unauthorized</source>
        <translation>Konfigurator nieautoryzowany</translation>
    </message>
    <message>
        <source>You are authorized to device! Please log in first.</source>
        <translation>Nie jesteś zalogowany do urządzenia! Najpierw się zaloguj.</translation>
    </message>
    <message>
        <source>Login successful</source>
        <translation>Logowanie udane</translation>
    </message>
    <message>
        <source>Successfully logged in device (serial number): %1</source>
        <translation>Zalogowano do urządzenia (numer seryjny): %1</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>Logowanie nieudane</translation>
    </message>
    <message>
        <source>Cannot logged in device (serial number) %1: wrong password</source>
        <translation>Nie można zalogować do urządzenia (numer seryjny) %1: błędne hasło</translation>
    </message>
    <message>
        <source>Network settings set</source>
        <translation>Ustawienia sieci zapisane</translation>
    </message>
    <message>
        <source>Successfully set Network configuration in device (serial number): %1</source>
        <translation>Zapisano konfigurację sieci w urządzeniu (numer seryjny): %1</translation>
    </message>
    <message>
        <source>Password changed</source>
        <translation>Zmiana hasła</translation>
    </message>
    <message>
        <source>Successfully changed password for device (serial number): %1</source>
        <translation>Zmieniono hasło urządzenia (numer seryjny): %1</translation>
    </message>
    <message>
        <source>Cannot changed password for device (serial number) %1: wrong password</source>
        <translation>Nie można zmienić hasła urządzenia (numer seryjny) %1: błędne hasło</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Restart urządzenia</translation>
    </message>
    <message>
        <source>Successfully reboot device (serial number): %1</source>
        <translation>Zrestartowano urządzenie (numer seryjny): %1</translation>
    </message>
    <message>
        <source>The device did not answer</source>
        <translation>Urządzenie nie odpowiada</translation>
    </message>
</context>
<context>
    <name>ConnectionManager</name>
    <message>
        <source>A new device search interrupted the transfer</source>
        <translation>Nowe wyszukiwanie urządzeń przerwało transfer</translation>
    </message>
    <message>
        <source>Another transfer was started</source>
        <translation>Rozpoczęto inny transfer</translation>
    </message>
    <message>
        <source>Cannot create a folder for the device in %1</source>
        <translation>Nie można utworzyć folderu dla urządzenia w %1</translation>
    </message>
    <message>
        <source>Device %1 was skipped: %2</source>
        <translation>Pominięto urządzenie %1: %2</translation>
    </message>
    <message>
        <source>Device control</source>
        <translation>Sterowanie urządzeniem</translation>
    </message>
    <message>
        <source>File transfer failed: %1</source>
        <translation>Przesyłanie plików nie powiodło się: %1</translation>
    </message>
    <message>
        <source>No configuration is chosen for the device</source>
        <translation>Dla urządzenia nie wybrano konfiguracji</translation>
    </message>
    <message>
        <source>The background image cannot be read</source>
        <translation>Nie można odczytać obrazu tła</translation>
    </message>
    <message>
        <source>The configuration &quot;%1&quot; cannot be prepared for upload</source>
        <translation>Nie można przygotować konfiguracji &quot;%1&quot; do wysłania</translation>
    </message>
    <message>
        <source>The device cannot be reached</source>
        <translation>Nie można połączyć się z urządzeniem</translation>
    </message>
    <message>
        <source>The device did not accept the files</source>
        <translation>Urządzenie nie przyjęło plików</translation>
    </message>
    <message>
        <source>The device did not answer</source>
        <translation type="vanished">Urządzenie nie odpowiedziało</translation>
    </message>
    <message>
        <source>The device is no longer in the device list</source>
        <translation>Urządzenia nie ma już na liście urządzeń</translation>
    </message>
    <message>
        <source>The device refused the command: log in first</source>
        <translation>Urządzenie odrzuciło polecenie: najpierw się zaloguj</translation>
    </message>
    <message>
        <source>The device sent no config.ini</source>
        <translation>Urządzenie nie przesłało pliku config.ini</translation>
    </message>
    <message>
        <source>The packet for device %1 was not sent: a new device search started</source>
        <translation>Nie wysłano pakietu do urządzenia %1: rozpoczęto nowe wyszukiwanie urządzeń</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>anulowano</translation>
    </message>
    <message>
        <source>not logged in</source>
        <translation>brak zalogowania</translation>
    </message>
    <message>
        <source>the device cannot be reached</source>
        <translation>nie można połączyć się z urządzeniem</translation>
    </message>
    <message>
        <source>the device did not tell its control port</source>
        <translation>urządzenie nie podało swojego portu sterowania</translation>
    </message>
    <message>
        <source>the device has no control port</source>
        <translation>urządzenie nie ma portu sterowania</translation>
    </message>
    <message>
        <source>Nothing to transfer</source>
        <translation>Nie ma nic do przesłania</translation>
    </message>
</context>
</TS>