<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Ctx</name>
    <message>
        <source>Line one
line two</source>
        <translation>Wiersz pierwszy
wiersz drugi</translation>
    </message>
    <message>
        <source>Same</source>
        <comment>other meaning</comment>
        <translation>Ten sam</translation>
    </message>
</context>
<context>
    <name>Other</name>
    <message>
        <source>Same</source>
        <translation>Ten sam</translation>
    </message>
</context>
</TS>
