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
</TS>