<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>MainWindow</name>
    <message>
        <source>ZE Rodoreveri Zavodi</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Configurations</source>
        <translation>Konfiguracje</translation>
    </message>
    <message>
        <source>add</source>
        <translation>dodaj</translation>
    </message>
    <message>
        <source>del</source>
        <translation>usuń</translation>
    </message>
    <message>
        <source>duplicate</source>
        <translation>powiel</translation>
    </message>
    <message>
        <source>open</source>
        <translation>otwórz</translation>
    </message>
    <message>
        <source>save</source>
        <translation>zapisz</translation>
    </message>
    <message>
        <source>Configuration file:</source>
        <translation>Plik konfiguracyjny:</translation>
    </message>
    <message>
        <source>Config file name</source>
        <translation>Nazwa pliku konfiguracji</translation>
    </message>
    <message>
        <source>DMX address</source>
        <translation>Adres DMX</translation>
    </message>
    <message>
        <source>Image interval</source>
        <translation>Czas wyświetlania obrazu</translation>
    </message>
    <message>
        <source>No signal setting</source>
        <translation>Brak sygnału</translation>
    </message>
    <message>
        <source>play</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>stop</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>monitor off</source>
        <translation>wyłącz monitor</translation>
    </message>
    <message>
        <source>track</source>
        <translation>utwór</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>tryb</translation>
    </message>
    <message>
        <source>loop track</source>
        <translation>zapętl utwór</translation>
    </message>
    <message>
        <source>playlist</source>
        <translation>lista</translation>
    </message>
    <message>
        <source>loop playlist</source>
        <translation>zapętl listę</translation>
    </message>
    <message>
        <source>shuffle</source>
        <translation>losowo</translation>
    </message>
    <message>
        <source>volume</source>
        <translation>głośność</translation>
    </message>
    <message>
        <source>Show OSD</source>
        <translation>Pokaż OSD</translation>
    </message>
    <message>
        <source>OSD language</source>
        <translation>Język OSD</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Angielski</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>Control mode</source>
        <translation>Tryb sterowania</translation>
    </message>
    <message>
        <source>DMX</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>UDP</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>UDP port</source>
        <translation>Port UDP</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;Port just in used&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;Port jest już używany&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Playlist:</source>
        <translation>Lista odtwarzania:</translation>
    </message>
    <message>
        <source>add media</source>
        <translation>dodaj media</translation>
    </message>
    <message>
        <source>add empty</source>
        <translation>dodaj pusty</translation>
    </message>
    <message>
        <source>remove media</source>
        <translation>usuń media</translation>
    </message>
    <message>
        <source>remove all</source>
        <translation>usuń wszystko</translation>
    </message>
    <message>
        <source>move up</source>
        <translation>w górę</translation>
    </message>
    <message>
        <source>move down</source>
        <translation>w dół</translation>
    </message>
    <message>
        <source>Found devices</source>
        <translation>Znalezione urządzenia</translation>
    </message>
    <message>
        <source>Search devices</source>
        <translation>Wyszukaj urządzenia</translation>
    </message>
    <message>
        <source>Login to selected</source>
        <translation>Zaloguj do wybranych</translation>
    </message>
    <message>
        <source>Change password for selected</source>
        <translation>Zmień hasło wybranych</translation>
    </message>
    <message>
        <source>Upload to selected</source>
        <translation>Wgraj do wybranych</translation>
    </message>
    <message>
        <source>Download from selected</source>
        <translation>Pobierz z wybranych</translation>
    </message>
    <message>
        <source>Control selected</source>
        <translation>Steruj wybranymi</translation>
    </message>
    <message>
        <source>Reboot selected</source>
        <translation>Uruchom ponownie wybrane</translation>
    </message>
    <message>
        <source>Set background</source>
        <translation>Ustaw tło</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Urządzenia</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Wyjście</translation>
    </message>
    <message>
        <source>Read configuration</source>
        <translation>Odczytaj konfigurację</translation>
    </message>
    <message>
        <source>Write configuration</source>
        <translation>Wgraj konfigurację</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Create file to reset network</source>
        <translation>Utwórz plik resetu sieci</translation>
    </message>
    <message>
        <source>Create file to reset password</source>
        <translation>Utwórz plik resetu hasła</translation>
    </message>
    <message>
        <source>Create file to factory reset</source>
        <translation>Utwórz plik przywrócenia ustawień fabrycznych</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>O Qt</translation>
    </message>
    <message>
        <source>
Version:</source>
        <translation>
Wersja:</translation>
    </message>
    <message>
        <source>Program's language</source>
        <translation>Język programu</translation>
    </message>
    <message>
        <source>You have to restart the application so that this change takes effect.</source>
        <translation>Musisz ponownie uruchomić aplikację, aby zmiana zaczęła obowiązywać.</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transfery</translation>
    </message>
    <message>
        <source>There are unfinished transfers. Wait for all transfers to be finished, or cancel all transfers</source>
        <translation>Są niezakończone transfery. Poczekaj na zakończenie wszystkich transferów lub anuluj wszystkie transfery</translation>
    </message>
</context>
</TS>