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
        <source>&amp;File</source>
        <translation>&amp;Plik</translation>
    </message>
    <message>
        <source>&amp;USB</source>
        <translation>&amp;USB</translation>
    </message>
    <message>
        <source>&amp;Devices</source>
        <translation>U&amp;rządzenia</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Język</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Pomo&amp;c</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Zapisz</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Otwórz</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Wyjście</translation>
    </message>
    <message>
        <source>&amp;Read configuration</source>
        <translation>&amp;Odczytaj konfigurację</translation>
    </message>
    <message>
        <source>&amp;Write configuration</source>
        <translation>&amp;Wgraj konfigurację</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>&amp;Szukaj</translation>
    </message>
    <message>
        <source>Create file to reset &amp;network</source>
        <translation>Utwórz plik resetu sie&amp;ci</translation>
    </message>
    <message>
        <source>Create file to reset &amp;password</source>
        <translation>Utwórz plik resetu &amp;hasła</translation>
    </message>
    <message>
        <source>Create file to &amp;factory reset</source>
        <translation>Utwórz plik przywrócenia ustawień &amp;fabrycznych</translation>
    </message>
    <message>
        <source>&amp;Contact</source>
        <translation>&amp;Kontakt</translation>
    </message>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>O &amp;Qt</translation>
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
    <message>
        <source>&amp;New configuration</source>
        <translation>&amp;Nowa konfiguracja</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>&amp;Angielski</translation>
    </message>
    <message>
        <source>&amp;Polish</source>
        <translation>&amp;Polski</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;O programie</translation>
    </message>
    <message>
        <source>Find the players on the network (F5)</source>
        <translation>Wyszukaj odtwarzacze w sieci (F5)</translation>
    </message>
    <message>
        <source>Log in to the ticked players that are not logged in yet</source>
        <translation>Zaloguj się do zaznaczonych odtwarzaczy, które nie są jeszcze zalogowane</translation>
    </message>
    <message>
        <source>Change the password of the ticked players</source>
        <translation>Zmień hasło zaznaczonych odtwarzaczy</translation>
    </message>
    <message>
        <source>Send each ticked player its chosen configuration with its media</source>
        <translation>Wyślij każdemu zaznaczonemu odtwarzaczowi wybraną dla niego konfigurację wraz z mediami</translation>
    </message>
    <message>
        <source>Copy the files of the ticked players into a folder on this computer</source>
        <translation>Skopiuj pliki zaznaczonych odtwarzaczy do folderu na tym komputerze</translation>
    </message>
    <message>
        <source>Play, pause or stop the ticked players and set track and volume</source>
        <translation>Odtwarzaj, wstrzymaj lub zatrzymaj zaznaczone odtwarzacze oraz ustaw utwór i głośność</translation>
    </message>
    <message>
        <source>Restart the ticked players</source>
        <translation>Uruchom ponownie zaznaczone odtwarzacze</translation>
    </message>
    <message>
        <source>Send a background image to the ticked players</source>
        <translation>Wyślij obraz tła do zaznaczonych odtwarzaczy</translation>
    </message>
</context>
</TS>