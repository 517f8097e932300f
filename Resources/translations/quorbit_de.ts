<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>About</name>
    <message>
        <source>About Quorbit</source>
        <translation>Über Quorbit</translation>
    </message>
    <message>
        <source>Free software under the GNU GPL, version 3 or later (GPL-3.0-or-later)</source>
        <translation>Freie Software unter der GNU GPL, Version 3 oder später (GPL-3.0-or-later)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Record:</source>
        <translation>Eintrag:</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Provider&apos;s reply</source>
        <translation>Antwort des Anbieters</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Provider logo</source>
        <translation>Logo des Anbieters</translation>
    </message>
    <message>
        <source>Provider</source>
        <translation>Anbieter</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto anlegen</translation>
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
        <source>DNS record</source>
        <translation>DNS-Eintrag</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Background agent</source>
        <translation>Hintergrunddienst</translation>
    </message>
    <message>
        <source>Install daemon</source>
        <translation>Dienst installieren</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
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
        <source>Run now</source>
        <translation>Jetzt ausführen</translation>
    </message>
    <message>
        <source>Run the background agent once, now</source>
        <translation>Den Hintergrunddienst jetzt einmal ausführen</translation>
    </message>
    <message>
        <source>Notify me about the background agent</source>
        <translation>Über den Hintergrunddienst benachrichtigen</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <source>Stable IPv6 address</source>
        <translation>Stabile IPv6-Adresse</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Add record</source>
        <translation>Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Remove record</source>
        <translation>Eintrag entfernen</translation>
    </message>
    <message>
        <source>Update all</source>
        <translation>Alle aktualisieren</translation>
    </message>
    <message>
        <source>Update every record that is switched on, the address found once</source>
        <translation>Jeden eingeschalteten Eintrag aktualisieren, die Adresse einmal ermittelt</translation>
    </message>
    <message>
        <source>Keep this record up to date</source>
        <translation>Diesen Eintrag aktuell halten</translation>
    </message>
    <message>
        <source>IPv6 address</source>
        <translation>IPv6-Adresse</translation>
    </message>
    <message>
        <source>Interface identifier</source>
        <translation>Schnittstellenkennung</translation>
    </message>
</context>
<context>
    <name>Quorbit</name>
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
        <source>The password could not be saved in the system&apos;s secret store, so it will not be kept after Quorbit quits.</source>
        <translation>Das Passwort konnte nicht im Schlüsselbund des Systems gespeichert werden und geht daher verloren, wenn Quorbit beendet wird.</translation>
    </message>
    <message>
        <source>The hostname could not be resolved. Please make sure that you input the correct address.</source>
        <translation>Der Hostname konnte nicht aufgelöst werden. Bitte stellen Sie sicher, dass Sie die richtige Adresse eingegeben haben.</translation>
    </message>
    <message>
        <source>Move to Applications folder?</source>
        <translation>In den Programme-Ordner verschieben?</translation>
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
        <source>I can move myself to the Applications folder in your home folder (%1) if you&apos;d like.</source>
        <translation>Ich kann mich selbst in den Programme-Ordner in Ihrem Benutzerordner (%1) verschieben, wenn Sie möchten.</translation>
    </message>
    <message>
        <source>I can move myself to the Applications folder if you&apos;d like.</source>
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
        <source>The record does not point at this machine&apos;s address</source>
        <translation>Der Eintrag zeigt nicht auf die Adresse dieses Computers</translation>
    </message>
    <message>
        <source>The record points at this machine&apos;s address</source>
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
        <source>Google Domains ended dynamic DNS on 22 January 2024: its records keep their last address and updates for Google fail. Please move the hostname to another provider.</source>
        <translation>Google Domains hat Dynamic DNS am 22. Januar 2024 eingestellt: Die Einträge behalten ihre letzte Adresse, und Aktualisierungen für Google schlagen fehl. Bitte ziehen Sie den Hostnamen zu einem anderen Anbieter um.</translation>
    </message>
    <message>
        <source>%1 answered &quot;%2&quot;.</source>
        <translation>%1 hat „%2“ geantwortet.</translation>
    </message>
    <message>
        <source>Please try again in 30 minutes.</source>
        <translation>Bitte versuchen Sie es in 30 Minuten erneut.</translation>
    </message>
    <message>
        <source>No update was sent: no provider is chosen.</source>
        <translation>Es wurde keine Aktualisierung gesendet: Es ist kein Anbieter ausgewählt.</translation>
    </message>
    <message>
        <source>No answer came from %1. Please check the connection to the internet and try again.</source>
        <translation>Von %1 kam keine Antwort. Bitte prüfen Sie die Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Google Domains ended dynamic DNS on 22 January 2024. Updates for Google will fail; please move the hostname to another provider.</source>
        <translation>Google Domains hat Dynamic DNS am 22. Januar 2024 eingestellt. Aktualisierungen für Google schlagen fehl; bitte ziehen Sie den Hostnamen zu einem anderen Anbieter um.</translation>
    </message>
    <message>
        <source>The provider has a problem on its side.</source>
        <translation>Beim Anbieter liegt ein Problem vor.</translation>
    </message>
    <message>
        <source>The provider refused the login or password. Please check them.</source>
        <translation>Der Anbieter hat den Anmeldenamen oder das Passwort abgelehnt. Bitte prüfen Sie beides.</translation>
    </message>
    <message>
        <source>The hostname does not exist in this account. Please check the hostname.</source>
        <translation>Der Hostname existiert in diesem Konto nicht. Bitte prüfen Sie den Hostnamen.</translation>
    </message>
    <message>
        <source>The hostname is not a full domain name. Please enter the whole name, such as home.example.org.</source>
        <translation>Der Hostname ist kein vollständiger Domainname. Bitte geben Sie den ganzen Namen ein, etwa home.example.org.</translation>
    </message>
    <message>
        <source>The provider does not accept requests from this program. Please report this to the makers of Quorbit.</source>
        <translation>Der Anbieter nimmt keine Anfragen von diesem Programm an. Bitte melden Sie dies den Entwicklern von Quorbit.</translation>
    </message>
    <message>
        <source>The provider has blocked updates for this host. Please unblock it on the provider&apos;s website before you update again.</source>
        <translation>Der Anbieter hat Aktualisierungen für diesen Host gesperrt. Bitte heben Sie die Sperre auf der Website des Anbieters auf, bevor Sie erneut aktualisieren.</translation>
    </message>
    <message>
        <source>The update asked for a feature this account does not include. Please check the account with the provider.</source>
        <translation>Die Aktualisierung verlangt eine Funktion, die dieses Konto nicht umfasst. Bitte prüfen Sie das Konto beim Anbieter.</translation>
    </message>
    <message>
        <source>The provider refused the number of hosts in the update. Please enter a single hostname.</source>
        <translation>Der Anbieter hat die Anzahl der Hosts in der Aktualisierung abgelehnt. Bitte geben Sie einen einzelnen Hostnamen ein.</translation>
    </message>
    <message>
        <source>The provider does not accept this kind of update. Please check the account with the provider.</source>
        <translation>Der Anbieter akzeptiert diese Art der Aktualisierung nicht. Bitte prüfen Sie das Konto beim Anbieter.</translation>
    </message>
    <message>
        <source>The provider could not read the update. Please check the hostname and the other values.</source>
        <translation>Der Anbieter konnte die Aktualisierung nicht lesen. Bitte prüfen Sie den Hostnamen und die übrigen Angaben.</translation>
    </message>
    <message>
        <source>Another record of the hostname conflicts with the update. Please check the hostname&apos;s records with the provider.</source>
        <translation>Ein anderer Eintrag des Hostnamens steht im Konflikt mit der Aktualisierung. Bitte prüfen Sie die Einträge des Hostnamens beim Anbieter.</translation>
    </message>
    <message>
        <source>DuckDNS refused the update. Please check the domain and the token.</source>
        <translation>DuckDNS hat die Aktualisierung abgelehnt. Bitte prüfen Sie die Domain und den Token.</translation>
    </message>
    <message>
        <source>The provider has suspended this account. Please contact the provider.</source>
        <translation>Der Anbieter hat dieses Konto gesperrt. Bitte wenden Sie sich an den Anbieter.</translation>
    </message>
    <message>
        <source>The provider has closed this account. Please contact the provider.</source>
        <translation>Der Anbieter hat dieses Konto geschlossen. Bitte wenden Sie sich an den Anbieter.</translation>
    </message>
    <message>
        <source>The provider refused the username or password. Please check them.</source>
        <translation>Der Anbieter hat den Benutzernamen oder das Passwort abgelehnt. Bitte prüfen Sie beides.</translation>
    </message>
    <message>
        <source>No record has this Dynamic DNS ID. Please check the ID.</source>
        <translation>Es gibt keinen Eintrag mit dieser Dynamic-DNS-ID. Bitte prüfen Sie die ID.</translation>
    </message>
    <message>
        <source>This account may not change the record with this Dynamic DNS ID. Please check the ID and the username.</source>
        <translation>Dieses Konto darf den Eintrag mit dieser Dynamic-DNS-ID nicht ändern. Bitte prüfen Sie die ID und den Benutzernamen.</translation>
    </message>
    <message>
        <source>Dynamic DNS is not switched on for this domain. Please switch it on with the provider.</source>
        <translation>Dynamic DNS ist für diese Domain nicht eingeschaltet. Bitte schalten Sie es beim Anbieter ein.</translation>
    </message>
    <message>
        <source>The provider refused a value of the update. Please check the hostname.</source>
        <translation>Der Anbieter hat einen Wert der Aktualisierung abgelehnt. Bitte prüfen Sie den Hostnamen.</translation>
    </message>
    <message>
        <source>The provider received updates too quickly.</source>
        <translation>Der Anbieter hat Aktualisierungen zu schnell hintereinander erhalten.</translation>
    </message>
    <message>
        <source>FreeDNS refused the update. Please check the username, the password and the hostname.</source>
        <translation>FreeDNS hat die Aktualisierung abgelehnt. Bitte prüfen Sie den Benutzernamen, das Passwort und den Hostnamen.</translation>
    </message>
    <message>
        <source>CloudFlare refused the request. Please check the e-mail address, the API key (token) and the root domain.</source>
        <translation>CloudFlare hat die Anfrage abgelehnt. Bitte prüfen Sie die E-Mail-Adresse, den API-Schlüssel (Token) und die Stammdomain.</translation>
    </message>
    <message>
        <source>Cloudflare refused the credentials. Leave the e-mail address empty to use an API token with the permissions Zone Read and DNS Edit, or enter the account&apos;s e-mail address together with its global API key.</source>
        <translation>Cloudflare hat die Zugangsdaten abgelehnt. Lassen Sie die E-Mail-Adresse leer, um einen API token mit den Berechtigungen Zone Read und DNS Edit zu verwenden, oder geben Sie die E-Mail-Adresse des Kontos zusammen mit seinem globalen API-Schlüssel ein.</translation>
    </message>
    <message>
        <source>Cloudflare says: %1</source>
        <translation>Cloudflare meldet: %1</translation>
    </message>
    <message>
        <source>Cloudflare&apos;s reply could not be read (HTTP status %1). Try again later.</source>
        <translation>Die Antwort von Cloudflare konnte nicht gelesen werden (HTTP-Status %1). Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The root domain is empty. Enter the domain the hostname belongs to, as Cloudflare lists it (for example example.org).</source>
        <translation>Die Stammdomain ist leer. Geben Sie die Domain ein, zu der der Hostname gehört, so wie Cloudflare sie aufführt (zum Beispiel example.org).</translation>
    </message>
    <message>
        <source>The hostname &quot;%1&quot; is not inside the root domain &quot;%2&quot;. Enter the full hostname (for example home.example.org) and the domain it belongs to as the root domain.</source>
        <translation>Der Hostname „%1“ liegt nicht in der Stammdomain „%2“. Geben Sie den vollständigen Hostnamen ein (zum Beispiel home.example.org) und als Stammdomain die Domain, zu der er gehört.</translation>
    </message>
    <message>
        <source>The e-mail address or the API key contains a line break. Enter it again without one.</source>
        <translation>Die E-Mail-Adresse oder der API-Schlüssel enthält einen Zeilenumbruch. Geben Sie den Wert ohne Zeilenumbruch erneut ein.</translation>
    </message>
    <message>
        <source>Cloudflare refused to list the zones.</source>
        <translation>Cloudflare hat das Auflisten der Zonen verweigert.</translation>
    </message>
    <message>
        <source>Cloudflare has no zone named &quot;%1&quot; for these credentials. Check the root domain, or give the API token the permission Zone Read.</source>
        <translation>Cloudflare hat für diese Zugangsdaten keine Zone namens „%1“. Prüfen Sie die Stammdomain oder erteilen Sie dem API token die Berechtigung Zone Read.</translation>
    </message>
    <message>
        <source>Cloudflare refused to list the DNS records.</source>
        <translation>Cloudflare hat das Auflisten der DNS-Einträge verweigert.</translation>
    </message>
    <message>
        <source>Cloudflare has no A record named &quot;%1&quot;. Create it in the Cloudflare dashboard first (any address will do); Quorbit only changes records that exist.</source>
        <translation>Cloudflare hat keinen A-Eintrag namens „%1“. Legen Sie ihn zuerst im Cloudflare-Dashboard an (jede Adresse genügt); Quorbit ändert nur vorhandene Einträge.</translation>
    </message>
    <message>
        <source>No public IPv4 address could be fetched, so nothing was sent to Cloudflare. Check the network connection and try again.</source>
        <translation>Es konnte keine öffentliche IPv4-Adresse abgerufen werden, daher wurde nichts an Cloudflare gesendet. Prüfen Sie die Netzwerkverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Cloudflare did not change the A record.</source>
        <translation>Cloudflare hat den A-Eintrag nicht geändert.</translation>
    </message>
    <message>
        <source>Leave the e-mail address empty to sign in with an API token (permissions Zone Read and DNS Edit). With the e-mail address filled in, the password field holds the account&apos;s global API key.</source>
        <translation>Lassen Sie die E-Mail-Adresse leer, um sich mit einem API token anzumelden (Berechtigungen Zone Read und DNS Edit). Ist die E-Mail-Adresse ausgefüllt, gehört in das Passwortfeld der globale API-Schlüssel des Kontos.</translation>
    </message>
    <message>
        <source>The agent has not run yet.</source>
        <translation>Der Hintergrunddienst ist noch nicht gelaufen.</translation>
    </message>
    <message>
        <source>%1: stopped, the provider refused the update (“%2”). Update again after fixing the credentials.</source>
        <translation>%1: angehalten, der Anbieter hat die Aktualisierung abgelehnt („%2“). Korrigieren Sie die Zugangsdaten und aktualisieren Sie dann erneut.</translation>
    </message>
    <message>
        <source>%1: nothing sent, there is no update yet. Update once to start.</source>
        <translation>%1: nichts gesendet, es gibt noch keine Aktualisierung. Aktualisieren Sie einmal, um zu beginnen.</translation>
    </message>
    <message>
        <source>%1: nothing sent, the public address could not be fetched.</source>
        <translation>%1: nichts gesendet, die öffentliche Adresse konnte nicht abgerufen werden.</translation>
    </message>
    <message>
        <source>%1: %2 unchanged, the provider accepted it on %3.</source>
        <translation>%1: %2 unverändert, der Anbieter hat sie am %3 angenommen.</translation>
    </message>
    <message>
        <source>%1: the provider replied “%2”; the agent tries again after %3.</source>
        <translation>%1: Antwort des Anbieters „%2“; der Hintergrunddienst versucht es ab %3 erneut.</translation>
    </message>
    <message>
        <source>%1: updated from this window with %2, no answer from the provider.</source>
        <translation>%1: aus diesem Fenster mit %2 aktualisiert, keine Antwort vom Anbieter.</translation>
    </message>
    <message>
        <source>%1: updated from this window with %2, the provider replied “%3”.</source>
        <translation>%1: aus diesem Fenster mit %2 aktualisiert, Antwort des Anbieters: „%3“.</translation>
    </message>
    <message>
        <source>%1: sent %2, no answer from the provider.</source>
        <translation>%1: %2 gesendet, keine Antwort vom Anbieter.</translation>
    </message>
    <message>
        <source>%1: sent %2, the provider replied “%3”.</source>
        <translation>%1: %2 gesendet, Antwort des Anbieters: „%3“.</translation>
    </message>
    <message>
        <source>The interval must be a whole number of minutes, at least 1.</source>
        <translation>Das Intervall muss eine ganze Zahl von Minuten sein, mindestens 1.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Wird geprüft …</translation>
    </message>
    <message>
        <source>Reading from the secret store…</source>
        <translation>Wird aus dem Schlüsselbund gelesen …</translation>
    </message>
    <message>
        <source>The password is still being read from the system&apos;s secret store. Unlock it, or type the password.</source>
        <translation>Das Passwort wird noch aus dem Schlüsselbund des Systems gelesen. Entsperren Sie ihn oder geben Sie das Passwort ein.</translation>
    </message>
    <message>
        <source>The password could not be read from the system&apos;s secret store. Type it to update; until then nothing is sent and the background agent keeps its script.</source>
        <translation>Das Passwort konnte nicht aus dem Schlüsselbund des Systems gelesen werden. Geben Sie es ein, um zu aktualisieren; bis dahin wird nichts gesendet und der Hintergrunddienst behält sein Skript.</translation>
    </message>
    <message>
        <source>no public address</source>
        <translation>keine öffentliche Adresse</translation>
    </message>
    <message>
        <source>Updated at %1: %2</source>
        <translation>Aktualisiert um %1: %2</translation>
    </message>
    <message>
        <source>Update failed at %1: %2</source>
        <translation>Aktualisierung um %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>(the provider replied “%1”)</source>
        <translation>(Antwort des Anbieters: „%1“)</translation>
    </message>
    <message>
        <source>Type a hostname first.</source>
        <translation>Geben Sie zuerst einen Hostnamen ein.</translation>
    </message>
    <message>
        <source>E-mail address (global API key only)</source>
        <translation>E-Mail-Adresse (nur bei globalem API-Schlüssel)</translation>
    </message>
    <message>
        <source>API token or global API key</source>
        <translation>API token oder globaler API-Schlüssel</translation>
    </message>
    <message>
        <source>The IP address of %1 is:</source>
        <translation>Die IP-Adresse von %1 lautet:</translation>
    </message>
    <message>
        <source>This line shares its IPv4 address with other customers of the internet provider (carrier-grade NAT). The hostname can point here, but connections from outside will not arrive.</source>
        <translation>Diese Leitung teilt ihre IPv4-Adresse mit anderen Kunden des Internetanbieters (Carrier-Grade-NAT). Der Hostname kann hierher zeigen, aber Verbindungen von außen kommen nicht an.</translation>
    </message>
    <message>
        <source>Only one address source confirmed this address; the others did not answer in time or answered something unusable.</source>
        <translation>Nur eine Adressquelle hat diese Adresse bestätigt; die anderen antworteten nicht rechtzeitig oder mit etwas Unbrauchbarem.</translation>
    </message>
    <message>
        <source>The address sources disagree, so no public address is trusted and nothing is compared or sent.</source>
        <translation>Die Adressquellen widersprechen sich, daher wird keiner öffentlichen Adresse vertraut und nichts verglichen oder gesendet.</translation>
    </message>
    <message>
        <source>%1: asking…</source>
        <translation>%1: wird gefragt …</translation>
    </message>
    <message>
        <source>%1: %2 (%3 ms)</source>
        <translation>%1: %2 (%3 ms)</translation>
    </message>
    <message>
        <source>%1: %2 is a shared address (carrier-grade NAT), passed over (%3 ms)</source>
        <translation>%1: %2 ist eine geteilte Adresse (Carrier-Grade-NAT), übergangen (%3 ms)</translation>
    </message>
    <message>
        <source>%1: %2 is a private address, passed over (%3 ms)</source>
        <translation>%1: %2 ist eine private Adresse, übergangen (%3 ms)</translation>
    </message>
    <message>
        <source>%1: %2 is not a public address, passed over (%3 ms)</source>
        <translation>%1: %2 ist keine öffentliche Adresse, übergangen (%3 ms)</translation>
    </message>
    <message>
        <source>%1: the answer “%2” is not one IPv4 address, passed over (%3 ms)</source>
        <translation>%1: die Antwort „%2“ ist nicht genau eine IPv4-Adresse, übergangen (%3 ms)</translation>
    </message>
    <message>
        <source>%1: failed with exit status %2, passed over (%3 ms)</source>
        <translation>%1: mit Exit-Status %2 gescheitert, übergangen (%3 ms)</translation>
    </message>
    <message>
        <source>%1: no answer, passed over (%2 ms)</source>
        <translation>%1: keine Antwort, übergangen (%2 ms)</translation>
    </message>
    <message>
        <source>%1: no answer within %2 s, passed over</source>
        <translation>%1: keine Antwort innerhalb von %2 s, übergangen</translation>
    </message>
    <message>
        <source>Trusted address: %1, confirmed by two sources.</source>
        <translation>Vertraute Adresse: %1, von zwei Quellen bestätigt.</translation>
    </message>
    <message>
        <source>Trusted address: %1, confirmed by one source only.</source>
        <translation>Vertraute Adresse: %1, nur von einer Quelle bestätigt.</translation>
    </message>
    <message>
        <source>No address is trusted: the sources disagree.</source>
        <translation>Keiner Adresse wird vertraut: die Quellen widersprechen sich.</translation>
    </message>
    <message>
        <source>No address is trusted: no source gave a usable answer.</source>
        <translation>Keiner Adresse wird vertraut: keine Quelle gab eine brauchbare Antwort.</translation>
    </message>
    <message>
        <source>Cloudflare is busy or has trouble of its own (HTTP status %1). Nothing was changed; please try again later.</source>
        <translation>Cloudflare ist ausgelastet oder hat selbst Probleme (HTTP-Status %1). Es wurde nichts geändert; bitte versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>The hostname belongs to another account. Please check the hostname and the login.</source>
        <translation>Der Hostname gehört zu einem anderen Konto. Bitte prüfen Sie den Hostnamen und die Anmeldedaten.</translation>
    </message>
    <message>
        <source>The hostname is not active with the provider. Please activate it on the provider&apos;s website.</source>
        <translation>Der Hostname ist beim Anbieter nicht aktiv. Bitte aktivieren Sie ihn auf der Website des Anbieters.</translation>
    </message>
    <message>
        <source>This domain needs the provider&apos;s Premium DNS service. Please check the account with the provider.</source>
        <translation>Diese Domain braucht den Premium-DNS-Dienst des Anbieters. Bitte prüfen Sie das Konto beim Anbieter.</translation>
    </message>
    <message>
        <source>The hostname is not right for this provider. Please enter your domain or a set as the hostname.</source>
        <translation>Der Hostname passt nicht zu diesem Anbieter. Bitte geben Sie Ihre Domain oder ein Set als Hostnamen ein.</translation>
    </message>
    <message>
        <source>CloudFlare refused the credentials. Please check the e-mail address and the API key (token).</source>
        <translation>CloudFlare hat die Zugangsdaten abgelehnt. Bitte prüfen Sie die E-Mail-Adresse und den API-Schlüssel (Token).</translation>
    </message>
    <message>
        <source>CloudFlare received too many requests.</source>
        <translation>CloudFlare hat zu viele Anfragen erhalten.</translation>
    </message>
    <message>
        <source>%1: nothing sent, the saved update cannot be used. Update once to save it again.</source>
        <translation>%1: nichts gesendet, die gespeicherte Aktualisierung ist nicht verwendbar. Aktualisieren Sie einmal, um sie neu zu speichern.</translation>
    </message>
    <message>
        <source>Quorbit stopped updating</source>
        <translation>Quorbit aktualisiert nicht mehr</translation>
    </message>
    <message>
        <source>The provider refused the update (“%1”). Fix the credentials in Quorbit and update once; until then the agent sends nothing.</source>
        <translation>Der Anbieter hat die Aktualisierung abgelehnt („%1“). Korrigieren Sie die Zugangsdaten in Quorbit und aktualisieren Sie einmal; bis dahin sendet der Dienst nichts.</translation>
    </message>
    <message>
        <source>The public address changed</source>
        <translation>Die öffentliche Adresse hat sich geändert</translation>
    </message>
    <message>
        <source>%1 → %2: the provider accepted the new address.</source>
        <translation>%1 → %2: Der Anbieter hat die neue Adresse angenommen.</translation>
    </message>
    <message>
        <source>Quorbit cannot update</source>
        <translation>Quorbit kann nicht aktualisieren</translation>
    </message>
    <message>
        <source>Three runs in a row found no public address or got no answer from the provider. The agent keeps trying.</source>
        <translation>Dreimal in Folge wurde keine öffentliche Adresse gefunden oder der Anbieter antwortete nicht. Der Dienst versucht es weiter.</translation>
    </message>
    <message>
        <source>Quorbit is waiting</source>
        <translation>Quorbit wartet</translation>
    </message>
    <message>
        <source>The provider replied “%1”. The agent tries again in 30 minutes.</source>
        <translation>Der Anbieter antwortete „%1“. Der Dienst versucht es in 30 Minuten erneut.</translation>
    </message>
    <message>
        <source>Address accepted</source>
        <translation>Adresse angenommen</translation>
    </message>
    <message>
        <source>Address changed from %1</source>
        <translation>Adresse geändert, vorher %1</translation>
    </message>
    <message>
        <source>Working again</source>
        <translation>Läuft wieder</translation>
    </message>
    <message>
        <source>Refused, the agent stopped</source>
        <translation>Abgelehnt, der Dienst hat angehalten</translation>
    </message>
    <message>
        <source>Waiting, as the provider asked</source>
        <translation>Wartet auf Wunsch des Anbieters</translation>
    </message>
    <message>
        <source>No address or no answer, runs in a row</source>
        <translation>Mehrmals in Folge keine Adresse oder keine Antwort</translation>
    </message>
    <message>
        <source>(update from the window)</source>
        <translation>(Aktualisierung aus dem Fenster)</translation>
    </message>
    <message>
        <source>Nothing has happened yet.</source>
        <translation>Bisher ist nichts geschehen.</translation>
    </message>
    <message>
        <source>The agent last ran on %1.</source>
        <translation>Der Dienst lief zuletzt am %1.</translation>
    </message>
    <message>
        <source>%1 from %2</source>
        <translation>%1 ab %2</translation>
    </message>
    <message>
        <source>No address recorded yet.</source>
        <translation>Noch keine Adresse aufgezeichnet.</translation>
    </message>
    <message>
        <source>Address over time</source>
        <translation>Adresse im Zeitverlauf</translation>
    </message>
    <message>
        <source>All records</source>
        <translation>Alle Einträge</translation>
    </message>
    <message>
        <source>(no hostname)</source>
        <translation>(kein Hostname)</translation>
    </message>
    <message>
        <source>(removed record)</source>
        <translation>(entfernter Eintrag)</translation>
    </message>
    <message>
        <source>Choose a record to see its address over time.</source>
        <translation>Wählen Sie einen Eintrag, um seine Adresse im Zeitverlauf zu sehen.</translation>
    </message>
    <message>
        <source>The agent did not run. Install it again if this keeps happening.</source>
        <translation>Der Dienst wurde nicht ausgeführt. Installieren Sie ihn neu, wenn das wieder geschieht.</translation>
    </message>
    <message>
        <source>The address sources did not finish in time.</source>
        <translation>Die Adressquellen wurden nicht rechtzeitig fertig.</translation>
    </message>
    <message>
        <source>The setting could not be saved in the agent&apos;s folder.</source>
        <translation>Die Einstellung konnte nicht im Ordner des Dienstes gespeichert werden.</translation>
    </message>
    <message>
        <source>No hostname is entered, so no record was checked</source>
        <translation>Es ist kein Hostname eingetragen, daher wurde kein Eintrag geprüft</translation>
    </message>
    <message>
        <source>The keyring is locked, so the stored password could not be read. Unlock the keyring and start Quorbit again, or type the password to update; until then nothing is sent and the background agent keeps its script.</source>
        <translation>Der Schlüsselbund ist gesperrt, daher konnte das gespeicherte Passwort nicht gelesen werden. Entsperren Sie den Schlüsselbund und starten Sie Quorbit neu, oder geben Sie das Passwort ein, um zu aktualisieren; bis dahin wird nichts gesendet und der Hintergrunddienst behält sein Skript.</translation>
    </message>
    <message>
        <source>Type the password first.</source>
        <translation>Geben Sie zuerst das Passwort ein.</translation>
    </message>
    <message>
        <source>The name %1 could not be resolved, so nothing was sent. Please check the connection to the internet and its name server (DNS) settings.</source>
        <translation>Der Name %1 konnte nicht aufgelöst werden, daher wurde nichts gesendet. Bitte prüfen Sie die Verbindung zum Internet und deren Namensserver-Einstellungen (DNS).</translation>
    </message>
    <message>
        <source>%1 refused the connection, so nothing was sent. Please try again later.</source>
        <translation>%1 hat die Verbindung abgelehnt, daher wurde nichts gesendet. Bitte versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>%1 did not answer in time. Please check the connection to the internet and try again.</source>
        <translation>%1 hat nicht rechtzeitig geantwortet. Bitte prüfen Sie die Verbindung zum Internet und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>The connection to %1 could not be secured (its certificate is not trusted or not made out for that name), so nothing was sent. Please check the computer&apos;s date and time, and whether the network puts a login page or a proxy in between.</source>
        <translation>Die Verbindung zu %1 konnte nicht gesichert werden (sein Zertifikat ist nicht vertrauenswürdig oder nicht auf diesen Namen ausgestellt), daher wurde nichts gesendet. Bitte prüfen Sie Datum und Uhrzeit des Computers und ob das Netzwerk eine Anmeldeseite oder einen Proxy dazwischenschaltet.</translation>
    </message>
    <message>
        <source>The name of your home folder (or of a folder set in XDG_CONFIG_HOME or XDG_STATE_HOME) is not UTF-8 text, so the background agent cannot name its files there. Nothing was installed or removed.</source>
        <translation>Der Name Ihres Benutzerordners (oder eines in XDG_CONFIG_HOME oder XDG_STATE_HOME gesetzten Ordners) ist kein UTF-8-Text, daher kann der Hintergrunddienst seine Dateien dort nicht benennen. Es wurde nichts installiert oder entfernt.</translation>
    </message>
    <message>
        <source>The AAAA record points at %1</source>
        <translation>Der AAAA-Eintrag zeigt auf %1</translation>
    </message>
    <message>
        <source>The AAAA record does not point at this machine&apos;s stable IPv6 address</source>
        <translation>Der AAAA-Eintrag zeigt nicht auf die stabile IPv6-Adresse dieses Computers</translation>
    </message>
    <message>
        <source>The A record points at %1 and the AAAA record at %2</source>
        <translation>Der A-Eintrag zeigt auf %1 und der AAAA-Eintrag auf %2</translation>
    </message>
    <message>
        <source>The AAAA record does not point at this machine&apos;s stable IPv6 address; the A record does</source>
        <translation>Der AAAA-Eintrag zeigt nicht auf die stabile IPv6-Adresse dieses Computers; der A-Eintrag schon</translation>
    </message>
    <message>
        <source>The A record does not point at this machine&apos;s address; the AAAA record does</source>
        <translation>Der A-Eintrag zeigt nicht auf die Adresse dieses Computers; der AAAA-Eintrag schon</translation>
    </message>
    <message>
        <source>Neither the A record nor the AAAA record points at this machine</source>
        <translation>Weder der A- noch der AAAA-Eintrag zeigt auf diesen Computer</translation>
    </message>
    <message>
        <source>This provider documents no way to update an IPv6 (AAAA) record, so only the IPv4 address is kept.</source>
        <translation>Dieser Anbieter beschreibt keinen Weg, einen IPv6-Eintrag (AAAA) zu aktualisieren; daher wird nur die IPv4-Adresse aktuell gehalten.</translation>
    </message>
    <message>
        <source>This computer has no stable global IPv6 address on the interface of its default IPv6 route, so nothing was sent and the AAAA record was left as it is.</source>
        <translation>Dieser Computer hat keine stabile globale IPv6-Adresse an der Schnittstelle seiner IPv6-Standardroute; daher wurde nichts gesendet und der AAAA-Eintrag blieb unverändert.</translation>
    </message>
    <message>
        <source>IPv6 does not reach the internet from this computer (nothing came back over IPv6), so nothing was sent and the AAAA record was left as it is.</source>
        <translation>IPv6 reicht von diesem Computer aus nicht ins Internet (über IPv6 kam nichts zurück); daher wurde nichts gesendet und der AAAA-Eintrag blieb unverändert.</translation>
    </message>
    <message>
        <source>No public IPv4 address came from the address sources, so nothing was sent: the request for both records names both addresses.</source>
        <translation>Von den Adressquellen kam keine öffentliche IPv4-Adresse, daher wurde nichts gesendet: Die Anfrage für beide Einträge nennt beide Adressen.</translation>
    </message>
    <message>
        <source>Cloudflare has no AAAA record named &quot;%1&quot;. Create it in the Cloudflare dashboard first (any IPv6 address will do); Quorbit only changes records that exist.</source>
        <translation>Cloudflare hat keinen AAAA-Eintrag namens „%1“. Legen Sie ihn zuerst im Cloudflare-Dashboard an (jede IPv6-Adresse genügt); Quorbit ändert nur vorhandene Einträge.</translation>
    </message>
    <message>
        <source>This computer has no stable global IPv6 address, so nothing was sent to Cloudflare.</source>
        <translation>Dieser Computer hat keine stabile globale IPv6-Adresse, daher wurde nichts an Cloudflare gesendet.</translation>
    </message>
    <message>
        <source>Cloudflare did not change the AAAA record.</source>
        <translation>Cloudflare hat den AAAA-Eintrag nicht geändert.</translation>
    </message>
    <message>
        <source>The AAAA record holds %1 now, but the A record could not be kept current.

%2</source>
        <translation>Der AAAA-Eintrag enthält jetzt %1, aber der A-Eintrag konnte nicht aktuell gehalten werden.

%2</translation>
    </message>
    <message>
        <source>The A record holds %1 now, but the AAAA record could not be kept current.

%2</source>
        <translation>Der A-Eintrag enthält jetzt %1, aber der AAAA-Eintrag konnte nicht aktuell gehalten werden.

%2</translation>
    </message>
    <message>
        <source>Not sent at %1: %2</source>
        <translation>Nicht gesendet um %1: %2</translation>
    </message>
    <message>
        <source>The address sources disagree, so no public address is trusted and nothing was sent.</source>
        <translation>Die Adressquellen widersprechen sich, daher wird keiner öffentlichen Adresse vertraut und nichts wurde gesendet.</translation>
    </message>
    <message>
        <source>The hostname cannot begin with a hyphen (-). Enter the full hostname, for example home.example.org.</source>
        <translation>Der Hostname darf nicht mit einem Bindestrich (-) beginnen. Geben Sie den vollständigen Hostnamen ein, zum Beispiel home.example.org.</translation>
    </message>
    <message numerus="yes">
        <source>Since %1: %n address change(s).</source>
        <translation>
            <numerusform>Seit %1: %n Adressänderung.</numerusform>
            <numerusform>Seit %1: %n Adressänderungen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Install daemon</source>
        <translation>Dienst installieren</translation>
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
        <source>Waiting for the background agent&apos;s run to end…</source>
        <translation>Der Hintergrunddienst läuft gerade; die Aktualisierung wartet, bis er fertig ist …</translation>
    </message>
    <message>
        <source>The background agent&apos;s lock file %1 could not be opened, so nothing was sent: the agent may be updating at this moment.</source>
        <translation>Die Sperrdatei %1 des Hintergrunddienstes ließ sich nicht öffnen, daher wurde nichts gesendet: Der Hintergrunddienst könnte gerade selbst aktualisieren.</translation>
    </message>
    <message>
        <source>The background agent was not installed: the step “%1” failed (exit status %2), and the steps after it were not run.</source>
        <translation>Der Hintergrunddienst wurde nicht installiert: Der Schritt „%1“ ist fehlgeschlagen (Exit-Status %2), die Schritte danach wurden nicht ausgeführt.</translation>
    </message>
    <message>
        <source>The background agent was not removed completely: the step “%1” failed (exit status %2), and the steps after it were not run.</source>
        <translation>Der Hintergrunddienst wurde nicht vollständig entfernt: Der Schritt „%1“ ist fehlgeschlagen (Exit-Status %2), die Schritte danach wurden nicht ausgeführt.</translation>
    </message>
    <message>
        <source>Sent at %1: %2, but not saved for the background agent</source>
        <translation>Gesendet um %1: %2, aber nicht für den Hintergrunddienst gespeichert</translation>
    </message>
    <message>
        <source>This update could not be added to the history.</source>
        <translation>Diese Aktualisierung ließ sich nicht in den Verlauf eintragen.</translation>
    </message>
    <message>
        <source>The background agent&apos;s script was not written, because another program held its lock file %1 for more than a second; the agent goes on with the update it had.</source>
        <translation>Das Skript des Hintergrunddienstes wurde nicht geschrieben, weil ein anderes Programm seine Sperrdatei %1 länger als eine Sekunde hielt; der Hintergrunddienst sendet weiter die Aktualisierung, die er hatte.</translation>
    </message>
    <message>
        <source>The background agent&apos;s script %1 could not be written; the agent goes on with the update it had.</source>
        <translation>Das Skript %1 des Hintergrunddienstes ließ sich nicht schreiben; der Hintergrunddienst sendet weiter die Aktualisierung, die er hatte.</translation>
    </message>
    <message>
        <source>This update could not be recorded in %1, so the background agent may send it again.</source>
        <translation>Diese Aktualisierung ließ sich nicht in %1 vermerken, daher sendet der Hintergrunddienst sie womöglich noch einmal.</translation>
    </message>
    <message>
        <source>The background agent&apos;s program is missing from Quorbit&apos;s folder, so the agent was not installed. Install Quorbit again.</source>
        <translation>Das Programm des Hintergrunddienstes fehlt in Quorbits Ordner, daher wurde der Dienst nicht installiert. Installieren Sie Quorbit erneut.</translation>
    </message>
    <message>
        <source>The background agent&apos;s folder could not be made, so the agent was not installed.</source>
        <translation>Der Ordner des Hintergrunddienstes konnte nicht angelegt werden, daher wurde der Dienst nicht installiert.</translation>
    </message>
    <message>
        <source>Choose the record&apos;s provider.</source>
        <translation>Wählen Sie den Anbieter des Eintrags.</translation>
    </message>
    <message>
        <source>The hostname is empty.</source>
        <translation>Der Hostname ist leer.</translation>
    </message>
    <message>
        <source>The hostname is not a hostname: enter the full name without blanks, for example home.example.org.</source>
        <translation>Der Hostname ist kein Hostname: Geben Sie den vollständigen Namen ohne Leerzeichen ein, zum Beispiel home.example.org.</translation>
    </message>
    <message>
        <source>The addresses: this provider documents no way to update an IPv6 (AAAA) record.</source>
        <translation>Die Adressen: Dieser Anbieter beschreibt keinen Weg, einen IPv6-Eintrag (AAAA) zu aktualisieren.</translation>
    </message>
    <message>
        <source>The interface identifier is not one: enter the device&apos;s part of the address in IPv6 notation, for example ::1234 or ::a:b:c:d.</source>
        <translation>Die Schnittstellenkennung ist keine: Geben Sie den Teil der Adresse, der zum Gerät gehört, in IPv6-Schreibweise ein, zum Beispiel ::1234 oder ::a:b:c:d.</translation>
    </message>
    <message>
        <source>Another record already keeps %1 at %2 for the same addresses; change that record instead.</source>
        <translation>Ein anderer Eintrag hält %1 bei %2 bereits für dieselben Adressen aktuell; ändern Sie stattdessen diesen Eintrag.</translation>
    </message>
    <message>
        <source>This record was removed meanwhile.</source>
        <translation>Dieser Eintrag wurde inzwischen entfernt.</translation>
    </message>
    <message>
        <source>The background agent could not be switched to this copy of Quorbit and may still start an older program. Uninstall the daemon and install it again.</source>
        <translation>Der Hintergrunddienst konnte nicht auf diese Kopie von Quorbit umgestellt werden und startet womöglich noch ein älteres Programm. Entfernen Sie den Dienst und installieren Sie ihn neu.</translation>
    </message>
    <message>
        <source>The keyring is locked, so the record&apos;s password could not be read; nothing was sent.</source>
        <translation>Der Schlüsselbund ist gesperrt, daher konnte das Passwort des Eintrags nicht gelesen werden; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The record&apos;s password could not be read from the secret store; nothing was sent.</source>
        <translation>Das Passwort des Eintrags konnte nicht aus dem Schlüsselbund gelesen werden; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The interface identifier does not fit this computer&apos;s IPv6 prefix, so nothing was sent and the AAAA record was left as it is.</source>
        <translation>Die Schnittstellenkennung passt nicht zum IPv6-Präfix dieses Computers, daher wurde nichts gesendet und der AAAA-Eintrag blieb, wie er war.</translation>
    </message>
    <message>
        <source>Not watching for address changes: on this system the background agent runs at its interval only.</source>
        <translation>Achtet nicht auf Adressänderungen: Auf diesem System läuft der Hintergrunddienst nur im eingestellten Abstand.</translation>
    </message>
    <message>
        <source>Not watching for address changes: the watcher is not running (its journal says why).</source>
        <translation>Achtet nicht auf Adressänderungen: Der Wächter läuft nicht (sein Journal sagt, warum).</translation>
    </message>
    <message>
        <source>Watching for address changes.</source>
        <translation>Achtet auf Adressänderungen.</translation>
    </message>
    <message>
        <source>the interfaces&apos; addresses</source>
        <translation>die Adressen der Schnittstellen</translation>
    </message>
    <message>
        <source>wake from sleep</source>
        <translation>das Aufwachen aus dem Ruhezustand</translation>
    </message>
    <message>
        <source>the router&apos;s announcements</source>
        <translation>die Meldungen des Routers</translation>
    </message>
    <message>
        <source>Watching for address changes, but not for %1 (the watcher&apos;s journal says why).</source>
        <translation>Achtet auf Adressänderungen, aber nicht auf %1 (das Journal des Wächters sagt, warum).</translation>
    </message>
    <message>
        <source>This machine&apos;s stable address</source>
        <translation>Die stabile Adresse dieses Rechners</translation>
    </message>
    <message>
        <source>A device behind this machine (prefix)</source>
        <translation>Ein Gerät hinter diesem Rechner (Präfix)</translation>
    </message>
    <message>
        <source>current</source>
        <translation>aktuell</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>keine Adresse</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>not updated yet</source>
        <translation>noch nicht aktualisiert</translation>
    </message>
    <message>
        <source>switched off</source>
        <translation>ausgeschaltet</translation>
    </message>
    <message>
        <source>update line unusable</source>
        <translation>Aktualisierungszeile unbrauchbar</translation>
    </message>
    <message>
        <source>New record</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <source>%1, device %2</source>
        <translation>%1, Gerät %2</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Provider</source>
        <translation>Anbieter</translation>
    </message>
    <message>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <source>DNS record</source>
        <translation>DNS-Eintrag</translation>
    </message>
    <message>
        <source>Address held</source>
        <translation>Gehaltene Adresse</translation>
    </message>
    <message>
        <source>Last change</source>
        <translation>Letzte Änderung</translation>
    </message>
    <message>
        <source>The first record cannot be removed while there are others. Switch it off or empty its fields instead, or remove the other records first.</source>
        <translation>Der erste Eintrag kann nicht entfernt werden, solange es andere gibt. Schalten Sie ihn stattdessen aus oder leeren Sie seine Felder, oder entfernen Sie zuerst die anderen Einträge.</translation>
    </message>
    <message>
        <source>Remove the record %1?</source>
        <translation>Den Eintrag %1 entfernen?</translation>
    </message>
    <message>
        <source>Its settings, its password in the secret store and the background agent&apos;s files for it are removed.</source>
        <translation>Seine Einstellungen, sein Passwort im Schlüsselbund und die Dateien des Hintergrunddienstes dafür werden entfernt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>The background agent&apos;s lock file %1 could not be opened, so the record was not removed: the agent may be updating at this moment.</source>
        <translation>Die Sperrdatei %1 des Hintergrunddienstes konnte nicht geöffnet werden, daher wurde der Eintrag nicht entfernt: Der Dienst aktualisiert möglicherweise gerade.</translation>
    </message>
    <message>
        <source>Its password could not be removed from the secret store.</source>
        <translation>Sein Passwort konnte nicht aus dem Schlüsselbund entfernt werden.</translation>
    </message>
    <message>
        <source>The background agent&apos;s files for it could not all be removed.</source>
        <translation>Die Dateien des Hintergrunddienstes dafür konnten nicht alle entfernt werden.</translation>
    </message>
    <message>
        <source>The record %1 was removed, but not all of it.</source>
        <translation>Der Eintrag %1 wurde entfernt, aber nicht vollständig.</translation>
    </message>
    <message>
        <source>No record is switched on, so nothing was sent.</source>
        <translation>Kein Eintrag ist eingeschaltet, daher wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The router names %1 as its external address, from the range internet providers share among their customers (100.64.0.0/10): the router itself is behind carrier-grade NAT, so this line shares its IPv4 address with other customers. The hostname can point here, but connections from outside will not arrive.</source>
        <translation>Der Router nennt %1 als seine externe Adresse, aus dem Bereich, den Internetanbieter unter ihren Kunden teilen (100.64.0.0/10): Der Router selbst steht hinter Carrier-Grade-NAT, diese Leitung teilt ihre IPv4-Adresse also mit anderen Kunden. Der Hostname kann hierher zeigen, aber Verbindungen von außen kommen nicht an.</translation>
    </message>
    <message>
        <source>The router names a private address, %1, as its external address: another router likely stands between it and the internet, and connections from outside arrive only if that one passes them on too. (Some providers hand out a private address and map a public one to it one to one; then they arrive.)</source>
        <translation>Der Router nennt eine private Adresse, %1, als seine externe Adresse: Wahrscheinlich steht ein weiterer Router zwischen ihm und dem Internet, und Verbindungen von außen kommen nur an, wenn auch dieser sie weiterleitet. (Manche Anbieter vergeben eine private Adresse und ordnen ihr eine öffentliche eins zu eins zu; dann kommen sie an.)</translation>
    </message>
    <message>
        <source>Trusted address: %1, confirmed by the router and one source.</source>
        <translation>Vertraute Adresse: %1, vom Router und einer Quelle bestätigt.</translation>
    </message>
    <message>
        <source>Trusted address: %1, named by the router only.</source>
        <translation>Vertraute Adresse: %1, nur vom Router genannt.</translation>
    </message>
    <message>
        <source>The router %1 by NAT-PMP</source>
        <translation>Der Router %1 über NAT-PMP</translation>
    </message>
    <message>
        <source>The router %1 by UPnP</source>
        <translation>Der Router %1 über UPnP</translation>
    </message>
    <message>
        <source>%1: the router does not take such questions (%2 ms)</source>
        <translation>%1: Der Router nimmt solche Anfragen nicht an (%2 ms)</translation>
    </message>
    <message>
        <source>%1: no address, result code %2 (%3 ms)</source>
        <translation>%1: keine Adresse, Ergebniscode %2 (%3 ms)</translation>
    </message>
    <message>
        <source>%1: no address, error %2 (%3 ms)</source>
        <translation>%1: keine Adresse, Fehler %2 (%3 ms)</translation>
    </message>
    <message>
        <source>%1: no address (%2 ms)</source>
        <translation>%1: keine Adresse (%2 ms)</translation>
    </message>
    <message>
        <source>No default gateway: there is no router to ask.</source>
        <translation>Kein Standard-Gateway: Es gibt keinen Router, den man fragen könnte.</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Network Tools</source>
        <translation>Netzwerk-Werkzeuge</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>Hostname</translation>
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
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Address sources</source>
        <translation>Adressquellen</translation>
    </message>
    <message>
        <source>Ask every source of the public address and show each answer</source>
        <translation>Jede Quelle der öffentlichen Adresse fragen und jede Antwort zeigen</translation>
    </message>
</context>
</TS>
