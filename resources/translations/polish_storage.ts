<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Copier</name>
    <message>
        <source>Removing file %1</source>
        <translation>Usuwanie pliku %1</translation>
    </message>
</context>
<context>
    <name>ResetFiles</name>
    <message>
        <source>No storage</source>
        <translation>Brak nośnika</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>No proper storage found! Please mount proper storage.</source>
        <translation>Nie znaleziono właściwego nośnika! Podłącz właściwy nośnik.</translation>
    </message>
    <message>
        <source>Current storage is read only filesystem!</source>
        <translation>Bieżący nośnik jest tylko do odczytu!</translation>
    </message>
    <message>
        <source>Unused files</source>
        <translation>Nieużywane pliki</translation>
    </message>
    <message>
        <source>Current storage contains unused files. Remove those files?</source>
        <translation>Bieżący nośnik zawiera nieużywane pliki. Usunąć te pliki?</translation>
    </message>
    <message>
        <source>No space on device</source>
        <translation>Brak miejsca na nośniku</translation>
    </message>
    <message>
        <source>Current storage is too small to write current configuration. Abort</source>
        <translation>Bieżący nośnik jest za mały, by zapisać bieżącą konfigurację. Przerwano</translation>
    </message>
    <message>
        <source>Storage is not configured. These files could not be copied to it:
%1</source>
        <translation>Nośnik nie został skonfigurowany. Nie udało się skopiować na niego tych plików:
%1</translation>
    </message>
    <message>
        <source>These unused files could not be removed:
%1</source>
        <translation>Nie udało się usunąć tych nieużywanych plików:
%1</translation>
    </message>
    <message>
        <source>Cannot write the configuration file to the storage.</source>
        <translation>Nie można zapisać pliku konfiguracji na nośniku.</translation>
    </message>
    <message>
        <source>These unused files could not be removed from the storage:
%1</source>
        <translation>Nie udało się usunąć z nośnika tych nieużywanych plików:
%1</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Sukces</translation>
    </message>
    <message>
        <source>Storage is now configured.</source>
        <translation>Nośnik jest skonfigurowany.</translation>
    </message>
    <message>
        <source>Current device doesn&apos;t contain proper config file!</source>
        <translation>Bieżące urządzenie nie zawiera właściwego pliku konfiguracji!</translation>
    </message>
    <message>
        <source>Reset file</source>
        <translation>Plik resetu</translation>
    </message>
    <message>
        <source>Reset file successfully created on %1</source>
        <translation>Plik resetu został utworzony na %1</translation>
    </message>
    <message>
        <source>Cannot create reset file on %1: %2</source>
        <translation>Nie można utworzyć pliku resetu na %1: %2</translation>
    </message>
    <message>
        <source>Writing to the storage was cancelled. The files copied so far stay on it; its configuration file was not changed.</source>
        <translation>Zapis na nośnik został anulowany. Skopiowane dotąd pliki pozostają na nim; jego plik konfiguracji nie został zmieniony.</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Stop after the file being copied; the storage keeps its configuration file</source>
        <translation>Zatrzymaj po kopiowanym pliku; nośnik zachowa swój plik konfiguracji</translation>
    </message>
    <message>
        <source>Stopping after this file...</source>
        <translation>Zatrzymywanie po tym pliku...</translation>
    </message>
    <message>
        <source>File %1 of %2
%3 of %4 copied</source>
        <translation>Plik %1 z %2
Skopiowano %3 z %4</translation>
    </message>
    <message>
        <source>Nothing to copy</source>
        <translation>Nie ma nic do skopiowania</translation>
    </message>
</context>
</TS>
