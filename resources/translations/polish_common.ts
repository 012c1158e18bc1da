<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>MainWindow</name>
    <message><source>Empty</source><translation>Pusty</translation></message>
    <message><source>Storage</source><translation>USB</translation></message>
    <message><source>No devices</source><translation>Brak urządzeń</translation></message>
    <message><source>Searching devices. Please wait</source><translation>Wyszukiwanie urządzeń. Proszę czekać</translation></message>
</context>
<context>
    <name>ProgressDialogue</name>
    <message><source>Upload files to devices:</source><translation>Wyślij pliki do urządzeń:</translation></message>
</context>
<context>
    <name>Copier</name>
    <message><source>Copying file %1</source><translation>Kopiowanie pliku %1</translation></message>
</context>
</TS>
