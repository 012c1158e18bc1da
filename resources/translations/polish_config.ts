<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>ContactWindow</name>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center"&gt;&lt;span style=" font-weight:600;"&gt;ZE Rodoreveri Zavodi&lt;/span&gt;&lt;br/&gt;ul. Warsztatowa 12&lt;br/&gt;31-864 Kraków&lt;br/&gt;Poland&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center"&gt;&lt;span style=" font-weight:600;"&gt;ZE Rodoreveri Zavodi&lt;/span&gt;&lt;br/&gt;ul. Warsztatowa 12&lt;br/&gt;31-864 Kraków&lt;br/&gt;Polska&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center"&gt;Phone: +48 12 000 00 00&lt;br/&gt;E-mail: support@ryk.example&lt;br/&gt;Web: www.ryk.example&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center"&gt;Tel.: +48 12 000 00 00&lt;br/&gt;E-mail: support@ryk.example&lt;br/&gt;WWW: www.ryk.example&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>RY512 - Contact</source>
        <translation>RY512 - Kontakt</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Maximum tracks</source>
        <translation>Maksymalna liczba utworów</translation>
    </message>
    <message>
        <source>All tracks are set. You can not add another one</source>
        <translation>Wszystkie utwory są ustawione. Nie można dodać kolejnego</translation>
    </message>
    <message>
        <source>Insert file</source>
        <translation>Wstaw plik</translation>
    </message>
    <message>
        <source>Insert files</source>
        <translation>Wstaw pliki</translation>
    </message>
    <message>
        <source>Open config file</source>
        <translation>Otwórz plik konfiguracyjny</translation>
    </message>
    <message>
        <source>Config read</source>
        <translation>Odczyt konfiguracji</translation>
    </message>
    <message>
        <source>You can not open config file, that exists on configured storage. Just read configuration from usb.</source>
        <translation>Nie można otworzyć pliku konfiguracyjnego, który znajduje się na skonfigurowanym nośniku. Odczytaj konfigurację z USB.</translation>
    </message>
    <message>
        <source>Config error</source>
        <translation>Błąd konfiguracji</translation>
    </message>
    <message>
        <source>This config contains errors!</source>
        <translation>Ta konfiguracja zawiera błędy!</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Zapisz plik</translation>
    </message>
    <message>
        <source>RY512 configs (*.ini)</source>
        <translation>Konfiguracje RY512 (*.ini)</translation>
    </message>
    <message>
        <source>Write error</source>
        <translation>Błąd zapisu</translation>
    </message>
    <message>
        <source>Error durning writing config! Probably you don't have write permissions</source>
        <translation>Błąd podczas zapisu konfiguracji! Prawdopodobnie nie masz uprawnień do zapisu</translation>
    </message>
    <message>
        <source>Remove configuration</source>
        <translation>Usuń konfigurację</translation>
    </message>
    <message>
        <source>Remove the configuration "%1"? Its settings and playlist are lost unless they were saved to a file.</source>
        <translation>Usunąć konfigurację „%1”? Jej ustawienia i lista odtwarzania przepadną, jeśli nie zostały zapisane do pliku.</translation>
    </message>
</context>
<context>
    <name>SetBackgroundDialog</name>
    <message>
        <source>Select background</source>
        <translation>Wybierz tło</translation>
    </message>
    <message>
        <source>New background</source>
        <translation>Nowe tło</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Przeglądaj...</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Usuń tło</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Akceptuj</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Background image</source>
        <translation>Obraz tła</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Okno</translation>
    </message>
    <message>
        <source>Please Wait</source>
        <translation>Proszę czekać</translation>
    </message>
</context>
<context>
    <name>ConfigStore</name>
    <message>
        <source>Configurations</source>
        <translation>Konfiguracje</translation>
    </message>
    <message>
        <source>The kept configurations could not be read (%1). The file was put aside as %2.</source>
        <translation>Nie udało się odczytać zachowanych konfiguracji (%1). Plik odłożono jako %2.</translation>
    </message>
    <message>
        <source>The kept configurations could not be read (%1).</source>
        <translation>Nie udało się odczytać zachowanych konfiguracji (%1).</translation>
    </message>
    <message>
        <source>the kept file could not be read and is left as it is</source>
        <translation>zachowanego pliku nie udało się odczytać, więc pozostaje nietknięty</translation>
    </message>
    <message>
        <source>the folder cannot be created</source>
        <translation>nie można utworzyć folderu</translation>
    </message>
    <message>
        <source>The configurations could not be kept in %1: %2
Save them to files before closing the program.</source>
        <translation>Nie udało się zachować konfiguracji w %1: %2
Zapisz je do plików przed zamknięciem programu.</translation>
    </message>
</context>
</TS>