<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>Copier</name>
    <message>
        <source>Removing file %1</source>
        <translation>Usuwanie pliku %1</translation>
    </message>
    <message>
        <source>Copying file %1</source>
        <translation>Kopiowanie pliku %1</translation>
    </message>
</context>
</TS>