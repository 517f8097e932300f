<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Quorbit</name>
    <message numerus="yes">
        <source>Since %1: %n address change(s).</source>
        <translation>
            <numerusform>Since %1: %n address change.</numerusform>
            <numerusform>Since %1: %n address changes.</numerusform>
        </translation>
    </message>
</context>
</TS>
