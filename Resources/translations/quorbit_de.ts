<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quorbit</name>
    <message>
        <source>Provider</source>
        <translation>Anbieter</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>Hostname</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Optional</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>Interval (minutes)</source>
        <translation>Intervall (Minuten)</translation>
    </message>
    <message>
        <source>Public IP address</source>
        <translation>Öffentliche IP-Adresse</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto anlegen</translation>
    </message>
    <message>
        <source>Provider logo</source>
        <translation>Logo des Anbieters</translation>
    </message>
    <message>
        <source>E-mail address</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>API key (token)</source>
        <translation>API-Schlüssel (Token)</translation>
    </message>
    <message>
        <source>Root domain (of the hostname)</source>
        <translation>Stammdomain (des Hostnamens)</translation>
    </message>
    <message>
        <source>Dynamic DNS ID</source>
        <translation>Dynamic-DNS-ID</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Any hostname from your account</source>
        <translation>Ein beliebiger Hostname Ihres Kontos</translation>
    </message>
    <message>
        <source>Master password</source>
        <translation>Hauptpasswort</translation>
    </message>
    <message>
        <source>Dynamic DNS key of hostname</source>
        <translation>Dynamic-DNS-Schlüssel des Hostnamens</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Install daemon</source>
        <translation>Dienst installieren</translation>
    </message>
    <message>
        <source>Uninstall daemon</source>
        <translation>Dienst entfernen</translation>
    </message>
    <message>
        <source>Uh Oh! An error has occured.</source>
        <translation>Oh nein! Ein Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>There was something wrong by submitting your credentials. Please check and try again.</source>
        <translation>Beim Übermitteln Ihrer Zugangsdaten ist etwas schiefgegangen. Bitte prüfen Sie sie und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>I understand</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>The password could not be saved in the system's secret store, so it will not be kept after Quorbit quits.</source>
        <translation>Das Passwort konnte nicht im Schlüsselbund des Systems gespeichert werden und geht daher verloren, wenn Quorbit beendet wird.</translation>
    </message>
    <message>
        <source>The interval must be a whole number of minutes.</source>
        <translation>Das Intervall muss eine ganze Zahl von Minuten sein.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Ablage</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About Quorbit</source>
        <translation>Über Quorbit</translation>
    </message>
    <message>
        <source>Network Tools</source>
        <translation>Netzwerk-Werkzeuge</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quit Quorbit</source>
        <translation>Quorbit beenden</translation>
    </message>
    <message>
        <source>The IP address of</source>
        <translation>Die IP-Adresse von</translation>
    </message>
    <message>
        <source>is:</source>
        <translation>lautet:</translation>
    </message>
    <message>
        <source>The hostname could not be resolved. Please make sure that you input the correct address.</source>
        <translation>Der Hostname konnte nicht aufgelöst werden. Bitte stellen Sie sicher, dass Sie die richtige Adresse eingegeben haben.</translation>
    </message>
    <message>
        <source>Show IP</source>
        <translation>IP anzeigen</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Dig</source>
        <translation>Dig</translation>
    </message>
    <message>
        <source>Whois</source>
        <translation>Whois</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Move to Applications folder?</source>
        <translation>In den Programme-Ordner verschieben?</translation>
    </message>
    <message>
        <source>I can move myself to the Applications folder if you'd like. This will keep your Downloads folder uncluttered.</source>
        <translation>Ich kann mich selbst in den Programme-Ordner verschieben, wenn Sie möchten. So bleibt Ihr Download-Ordner aufgeräumt.</translation>
    </message>
    <message>
        <source>Do Not Move</source>
        <translation>Nicht verschieben</translation>
    </message>
    <message>
        <source>Move to Applications Folder</source>
        <translation>In den Programme-Ordner verschieben</translation>
    </message>
    <message>
        <source>Do not show this message again</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>I can move myself to the Applications folder in your home folder (%1) if you'd like.</source>
        <translation>Ich kann mich selbst in den Programme-Ordner in Ihrem Benutzerordner (%1) verschieben, wenn Sie möchten.</translation>
    </message>
    <message>
        <source>I can move myself to the Applications folder if you'd like.</source>
        <translation>Ich kann mich selbst in den Programme-Ordner verschieben, wenn Sie möchten.</translation>
    </message>
    <message>
        <source>This will keep your Downloads folder uncluttered.</source>
        <translation>So bleibt Ihr Download-Ordner aufgeräumt.</translation>
    </message>
    <message>
        <source>Checking the DNS record…</source>
        <translation>DNS-Eintrag wird geprüft …</translation>
    </message>
    <message>
        <source>Checking the background agent…</source>
        <translation>Hintergrunddienst wird geprüft …</translation>
    </message>
    <message>
        <source>The record does not point at this machine's address</source>
        <translation>Der Eintrag zeigt nicht auf die Adresse dieses Computers</translation>
    </message>
    <message>
        <source>The record points at this machine's address</source>
        <translation>Der Eintrag zeigt auf die Adresse dieses Computers</translation>
    </message>
    <message>
        <source>The record points at %1</source>
        <translation>Der Eintrag zeigt auf %1</translation>
    </message>
    <message>
        <source>The background agent is loaded</source>
        <translation>Der Hintergrunddienst ist geladen</translation>
    </message>
    <message>
        <source>The background agent is not loaded</source>
        <translation>Der Hintergrunddienst ist nicht geladen</translation>
    </message>
    <message>
        <source>DNS record</source>
        <translation>DNS-Eintrag</translation>
    </message>
    <message>
        <source>Background agent</source>
        <translation>Hintergrunddienst</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
</context>
</TS>
