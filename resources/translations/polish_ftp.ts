<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>QFtp</name>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <source>No file to upload</source>
        <translation>Brak pliku do wysłania</translation>
    </message>
    <message>
        <source>The local file is not open for writing</source>
        <translation>Plik lokalny nie jest otwarty do zapisu</translation>
    </message>
    <message>
        <source>Connecting to host failed:
%1</source>
        <translation>Połączenie z hostem nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Login failed:
%1</source>
        <translation>Logowanie nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Listing directory failed:
%1</source>
        <translation>Wyświetlenie zawartości katalogu nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Changing directory failed:
%1</source>
        <translation>Zmiana katalogu nie powiodła się:
%1</translation>
    </message>
    <message>
        <source>Downloading file failed:
%1</source>
        <translation>Pobieranie pliku nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Uploading file failed:
%1</source>
        <translation>Wysyłanie pliku nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Removing file failed:
%1</source>
        <translation>Usuwanie pliku nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Creating directory failed:
%1</source>
        <translation>Tworzenie katalogu nie powiodło się:
%1</translation>
    </message>
    <message>
        <source>Removing directory failed:
%1</source>
        <translation>Usuwanie katalogu nie powiodło się:
%1</translation>
    </message>
</context>
<context>
    <name>QFtpDTP</name>
    <message>
        <source>Writing the local file failed: %1</source>
        <translation>Zapis pliku lokalnego nie powiódł się: %1</translation>
    </message>
    <message>
        <source>Data connection is not open</source>
        <translation>Połączenie danych nie jest otwarte</translation>
    </message>
    <message>
        <source>Nothing to upload</source>
        <translation>Brak danych do wysłania</translation>
    </message>
    <message>
        <source>Reading the local file failed: %1</source>
        <translation>Odczyt pliku lokalnego nie powiódł się: %1</translation>
    </message>
    <message>
        <source>The data connection closed before the whole file was sent</source>
        <translation>Połączenie danych zostało zamknięte przed wysłaniem całego pliku</translation>
    </message>
    <message>
        <source>The local file became shorter while it was being sent</source>
        <translation>Plik lokalny skrócił się w trakcie wysyłania</translation>
    </message>
</context>
<context>
    <name>QFtpPI</name>
    <message>
        <source>The data connection closed before the whole file arrived</source>
        <translation>Połączenie danych zostało zamknięte przed odebraniem całego pliku</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Brak połączenia</translation>
    </message>
    <message>
        <source>Connection closed</source>
        <translation>Połączenie zamknięte</translation>
    </message>
    <message>
        <source>Connection closed by the server</source>
        <translation>Serwer zamknął połączenie</translation>
    </message>
    <message>
        <source>Host %1 not found</source>
        <translation>Nie znaleziono hosta %1</translation>
    </message>
    <message>
        <source>Connection refused to host %1</source>
        <translation>Host %1 odmówił połączenia</translation>
    </message>
    <message>
        <source>Connection timed out to host %1</source>
        <translation>Przekroczono czas połączenia z hostem %1</translation>
    </message>
    <message>
        <source>The server did not answer for %1 seconds</source>
        <translation>Serwer nie odpowiadał przez %1 s</translation>
    </message>
    <message>
        <source>Invalid reply from the server: %1</source>
        <translation>Nieprawidłowa odpowiedź serwera: %1</translation>
    </message>
    <message>
        <source>Connected to host %1</source>
        <translation>Połączono z hostem %1</translation>
    </message>
    <message>
        <source>Passive mode reply not understood: %1</source>
        <translation>Niezrozumiała odpowiedź trybu pasywnego: %1</translation>
    </message>
    <message>
        <source>Passive mode reply has a number out of range: %1</source>
        <translation>Odpowiedź trybu pasywnego zawiera liczbę spoza zakresu: %1</translation>
    </message>
    <message>
        <source>Connection refused for data connection</source>
        <translation>Odmowa połączenia danych</translation>
    </message>
</context>
</TS>