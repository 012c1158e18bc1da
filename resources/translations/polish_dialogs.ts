<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Okno dialogowe</translation>
    </message>
    <message>
        <source>Old password:</source>
        <translation>Stare hasło:</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>Nowe hasło:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>ControlWidget</name>
    <message>
        <source>Control</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Track: 1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>SINGLE</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>PLAYLIST</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>SHUFFLE</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>LOOP
SINGLE</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>LOOP
PLAYLIST</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Volume: 0%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Volume: %1%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Track: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Play</source>
        <translation>Odtwarzaj</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Wstrzymaj</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Zatrzymaj</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login to device</source>
        <translation>Logowanie do urządzenia</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Hasło:</translation>
    </message>
    <message>
        <source>Default password</source>
        <translation>Hasło domyślne</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Enter password for %1</source>
        <translation>Wprowadź hasło dla %1</translation>
    </message>
</context>
<context>
    <name>RykNetworkConfig</name>
    <message>
        <source>Network settings</source>
        <translation>Ustawienia sieci</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Static settings</source>
        <translation>Ustawienia statyczne</translation>
    </message>
    <message>
        <source>Ip:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Mask:</source>
        <translation>Maska:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Brama:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished">OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Wrong Ip address</source>
        <translation>Błędny adres IP</translation>
    </message>
    <message>
        <source>This is not a valid ip address!</source>
        <translation>To nie jest poprawny adres IP!</translation>
    </message>
    <message>
        <source>Wrong gateway</source>
        <translation>Błędna brama</translation>
    </message>
    <message>
        <source>%1 - network settings</source>
        <translation>%1 - ustawienia sieci</translation>
    </message>
</context>
</TS>