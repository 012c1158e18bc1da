<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>FoundDevices</name>
    <message>
        <source>Device</source>
        <translation>Urządzenie</translation>
    </message>
    <message>
        <source>New Configuration</source>
        <translation>Nowa konfiguracja</translation>
    </message>
    <message>
        <source>New Device Label</source>
        <translation>Nowa etykieta urządzenia</translation>
    </message>
    <message>
        <source>New DMX address</source>
        <translation>Nowy adres DMX</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>Ustawienia sieci</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Sieć</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Połączony</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Rozłączony</translation>
    </message>
</context>
</TS>