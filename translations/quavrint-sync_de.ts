<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FileAccess</name>
    <message>
        <source>Not a regular file but a named pipe (FIFO)</source>
        <translation>Keine reguläre Datei, sondern eine benannte Pipe (FIFO)</translation>
    </message>
    <message>
        <source>Not a regular file but a device</source>
        <translation>Keine reguläre Datei, sondern ein Gerät</translation>
    </message>
    <message>
        <source>Not a regular file but a socket</source>
        <translation>Keine reguläre Datei, sondern ein Socket</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
    <message>
        <source>A symbolic link to a file that does not exist</source>
        <translation>Eine symbolische Verknüpfung auf eine Datei, die es nicht gibt</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Ist ein Ordner</translation>
    </message>
</context>
<context>
    <name>FirmwareImage</name>
    <message>
        <source>the image is a firmware update of the device</source>
        <translation>das Abbild ist ein Firmware-Update des Geräts</translation>
    </message>
    <message>
        <source>the file name does not end in &quot;.bin&quot;</source>
        <translation>der Dateiname endet nicht auf &quot;.bin&quot;</translation>
    </message>
    <message>
        <source>it is not a regular file (a folder, a pipe or a device)</source>
        <translation>sie ist keine gewöhnliche Datei (ein Ordner, eine Pipe oder ein Gerät)</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the file is %1 bytes long, shorter than the 16-byte header</source>
        <translation>die Datei ist %1 Bytes lang, kürzer als der 16 Bytes lange Kopf</translation>
    </message>
    <message>
        <source>the file does not begin with the signature &quot;quavrint&quot;</source>
        <translation>die Datei beginnt nicht mit der Signatur &quot;quavrint&quot;</translation>
    </message>
    <message>
        <source>the image holds %1 bytes of data, more than the %2 pages of 1024 bytes a transfer can number</source>
        <translation>das Abbild enthält %1 Bytes Daten, mehr als die %2 Seiten zu 1024 Bytes, die eine Übertragung nummerieren kann</translation>
    </message>
    <message>
        <source>the image holds no firmware data, only its 16-byte header</source>
        <translation>das Abbild enthält keine Firmware-Daten, nur seinen 16 Bytes langen Kopf</translation>
    </message>
    <message>
        <source>checksum mismatch: stored %1, computed %2</source>
        <translation>Prüfsumme stimmt nicht: gespeichert %1, berechnet %2</translation>
    </message>
    <message>
        <source>The file is not a QVN firmware update: %1</source>
        <translation>Die Datei ist kein Firmware-Update für den QVN: %1</translation>
    </message>
</context>
<context>
    <name>FirmwareWidget</name>
    <message>
        <source>Open Firmware File</source>
        <translation>Firmware-Datei öffnen</translation>
    </message>
    <message>
        <source>Firmware binary Files (*.bin)</source>
        <translation>Firmware-Dateien (*.bin)</translation>
    </message>
    <message>
        <source>Are you sure you want to update the QVN firmware ?</source>
        <translation>Soll die Firmware des QVN wirklich aktualisiert werden?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Chooses a firmware image file and sends it to the Quavrint Sync</source>
        <translation>Wählt eine Firmware-Datei und sendet sie an den Quavrint Sync</translation>
    </message>
    <message>
        <source>Sends the firmware image once more</source>
        <translation>Sendet die Firmware-Datei noch einmal</translation>
    </message>
    <message>
        <source>not told by the device</source>
        <translation>vom Gerät nicht gemeldet</translation>
    </message>
    <message>
        <source>The Quavrint Sync has not told its firmware version yet.</source>
        <translation>Der Quavrint Sync hat seine Firmware-Version noch nicht gemeldet.</translation>
    </message>
    <message>
        <source>Firmware on the Quavrint Sync: %1. It is too old for the tempo maps: update it with a newer image (Load, or drop it here); it is sent once you confirm.</source>
        <translation>Firmware auf dem Quavrint Sync: %1. Sie ist für die Tempo-Maps zu alt: aktualisieren Sie sie mit einem neueren Image (Laden, oder hier ablegen); es wird gesendet, sobald Sie bestätigen.</translation>
    </message>
    <message>
        <source>Firmware on the Quavrint Sync: %1</source>
        <translation>Firmware auf dem Quavrint Sync: %1</translation>
    </message>
    <message>
        <source>Update sends: %1 (%L2 bytes, %L3 pages)</source>
        <translation>Aktualisieren sendet: %1 (%L2 Bytes, %L3 Seiten)</translation>
    </message>
    <message>
        <source>No image loaded: choose one with Load, or drop a .bin file here.</source>
        <translation>Kein Image geladen: wählen Sie eines mit Laden, oder legen Sie hier eine .bin-Datei ab.</translation>
    </message>
    <message>
        <source>Firmware on the Quavrint Sync now: %1</source>
        <translation>Firmware auf dem Quavrint Sync jetzt: %1</translation>
    </message>
    <message>
        <source>Image: %1, %L2 bytes, %L3 pages</source>
        <translation>Image: %1, %L2 Bytes, %L3 Seiten</translation>
    </message>
</context>
<context>
    <name>FirmwareWidgetClass</name>
    <message>
        <source>FirmwareWidget</source>
        <translation>FirmwareWidget</translation>
    </message>
    <message>
        <source>Do not interrupt, power down or unplug the Quavrint Sync during the firmware update process.
It might take a few minutes.









</source>
        <translation>Den Quavrint Sync während der Firmware-Aktualisierung nicht unterbrechen, ausschalten oder abziehen.
Das kann einige Minuten dauern.









</translation>
    </message>
    <message>
        <source>&amp;Load</source>
        <translation>&amp;Laden</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>A&amp;ktualisieren</translation>
    </message>
</context>
<context>
    <name>MidiFileIn</name>
    <message>
        <source>It is not a Standard MIDI File</source>
        <translation>Sie ist keine Standard-MIDI-Datei</translation>
    </message>
    <message>
        <source>It is a damaged MIDI file</source>
        <translation>Sie ist eine beschädigte MIDI-Datei</translation>
    </message>
</context>
<context>
    <name>QuavrintSync</name>
    <message>
        <source>Data Transfer</source>
        <translation>Datenübertragung</translation>
    </message>
    <message>
        <source>QuavrintSYNC : Firmware Loader</source>
        <translation>QuavrintSYNC : Firmware-Lader</translation>
    </message>
    <message>
        <source>QuavrintSYNC : Tempo Map Loader</source>
        <translation>QuavrintSYNC : Tempo-Map-Lader</translation>
    </message>
    <message>
        <source>Firmware Loader</source>
        <translation>Firmware-Lader</translation>
    </message>
    <message>
        <source>Tempo Map Loader</source>
        <translation>Tempo-Map-Lader</translation>
    </message>
    <message>
        <source>Please upgrade the firmware on your QVN to support the new TempoMap format 
[sync] and [load] will be disabled</source>
        <translation>Bitte aktualisieren Sie die Firmware Ihres QVN, damit er das neue Tempo-Map-Format unterstützt 
[Sync] und [Datei laden] werden gesperrt</translation>
    </message>
    <message>
        <source>Quavrint Sync --- Hardware version : %1 Firmware version : %2 
Desktop Loader Version : %3</source>
        <translation>Quavrint Sync --- Hardware-Version : %1 Firmware-Version : %2 
Version des Desktop-Laders : %3</translation>
    </message>
    <message>
        <source>Quavrint Sync is offline - please connect QVN</source>
        <translation>Quavrint Sync ist offline - bitte den QVN anschließen</translation>
    </message>
    <message>
        <source>Quavrint Sync MIDI ports are not connected</source>
        <translation>Die MIDI-Ports des Quavrint Sync sind nicht verbunden</translation>
    </message>
    <message>
        <source>Quavrint Sync MIDI Ouput Port is not connected</source>
        <translation>Der MIDI-Ausgang des Quavrint Sync ist nicht verbunden</translation>
    </message>
    <message>
        <source>Quavrint Sync MIDI Input Port is not connected</source>
        <translation>Der MIDI-Eingang des Quavrint Sync ist nicht verbunden</translation>
    </message>
    <message>
        <source>The tempo maps read from the Quavrint Sync are damaged; the page keeps its slots</source>
        <translation>Die vom Quavrint Sync gelesenen Tempo-Maps sind beschädigt; die Seite behält ihre Slots</translation>
    </message>
    <message>
        <source>&amp;Device:</source>
        <translation>&amp;Gerät:</translation>
    </message>
    <message>
        <source>In: %1
Out: %2</source>
        <translation>Eingang: %1
Ausgang: %2</translation>
    </message>
    <message>
        <source>The tempo map rows hold changes that are neither synced nor saved.
Connect to %1 all the same?</source>
        <translation>Die Tempo-Map-Zeilen enthalten Änderungen, die weder synchronisiert noch gespeichert sind.
Trotzdem mit %1 verbinden?</translation>
    </message>
    <message>
        <source>Tempo Maps (no device)</source>
        <translation>Tempo-Maps (kein Gerät)</translation>
    </message>
    <message>
        <source>unsaved set</source>
        <translation>ungespeicherte Zusammenstellung</translation>
    </message>
    <message>
        <source>No MIDI system is running: neither an ALSA sequencer nor a JACK server.
Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer (snd-seq).</source>
        <translation>Kein MIDI-System läuft: weder ein ALSA-Sequencer noch ein JACK-Server.
Starten Sie einen JACK-Server (jackd oder QjackCtl) oder laden Sie snd-seq.</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>MIDI &amp;In</source>
        <translation>MIDI-&amp;Eingang</translation>
    </message>
    <message>
        <source>MIDI &amp;Out</source>
        <translation>MIDI-A&amp;usgang</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Keys</source>
        <translation>&amp;Tasten</translation>
    </message>
    <message>
        <source>Keys of the window:

Tab, Shift+Tab: from control to control; the page&apos;s buttons come first.
Alt and the underlined letter: that button or field; Alt+1 to Alt+9: that slot.
On a slot&apos;s name: Return shows its tempo map, the Menu key its menu, F2 renames it.
%1: open a set; %2: save it; %3: these keys; %4: quit.</source>
        <translation>Tasten des Fensters:

Tab, Umschalt+Tab: von Element zu Element; die Schaltflächen der Seite kommen zuerst.
Alt und der unterstrichene Buchstabe: diese Schaltfläche oder dieses Feld; Alt+1 bis Alt+9: dieser Slot.
Auf dem Namen eines Slots: Eingabe zeigt seine Tempo-Map, die Menütaste sein Menü, F2 benennt ihn um.
%1: Zusammenstellung öffnen; %2: speichern; %3: diese Tasten; %4: beenden.</translation>
    </message>
    <message>
        <source>A firmware update is in progress. Stop it and close?</source>
        <translation>Eine Firmware-Aktualisierung läuft. Abbrechen und schließen?</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Abbrechen und schließen</translation>
    </message>
    <message>
        <source>Go On Updating</source>
        <translation>Weiter aktualisieren</translation>
    </message>
    <message>
        <source>Stopped now, the update does not complete: the Quavrint Sync stays in its firmware loader until an update completes. Start the utility again and run the update again.</source>
        <translation>Jetzt abgebrochen, wird die Aktualisierung nicht fertig: der Quavrint Sync bleibt in seinem Firmware-Lader, bis eine Aktualisierung fertig wird. Starten Sie das Programm erneut und führen Sie die Aktualisierung noch einmal aus.</translation>
    </message>
    <message>
        <source>The tempo maps are being sent. Stop and close?</source>
        <translation>Die Tempo-Maps werden gesendet. Abbrechen und schließen?</translation>
    </message>
    <message>
        <source>Go On Sending</source>
        <translation>Weiter senden</translation>
    </message>
    <message>
        <source>Stopped now, the transfer does not complete: send the tempo maps again with Sync.</source>
        <translation>Jetzt abgebrochen, wird die Übertragung nicht fertig: senden Sie die Tempo-Maps erneut mit Sync.</translation>
    </message>
    <message>
        <source>The firmware update was stopped</source>
        <translation>Die Firmware-Aktualisierung wurde abgebrochen</translation>
    </message>
    <message>
        <source>The tempo map transfer was stopped</source>
        <translation>Die Übertragung der Tempo-Maps wurde abgebrochen</translation>
    </message>
    <message>
        <source>Firmware too old for the tempo maps: update it in the firmware loader.</source>
        <translation>Firmware für die Tempo-Maps zu alt: aktualisieren Sie sie im Firmware-Lader.</translation>
    </message>
    <message>
        <source>The firmware update did not complete: the device stays in its firmware loader; run the update again (Update sends the same image)</source>
        <translation>Die Firmware-Aktualisierung wurde nicht fertig: das Gerät bleibt in seinem Firmware-Lader; führen Sie die Aktualisierung noch einmal aus (Aktualisieren sendet dasselbe Image)</translation>
    </message>
    <message>
        <source>Page %L1 of %L2</source>
        <translation>Seite %L1 von %L2</translation>
    </message>
    <message>
        <source>about %L1 s left</source>
        <translation>noch etwa %L1 s</translation>
    </message>
    <message>
        <source>about %L1 min left</source>
        <translation>noch etwa %L1 min</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>A firmware update is in progress. Stop it?</source>
        <translation>Eine Firmware-Aktualisierung läuft. Abbrechen?</translation>
    </message>
    <message>
        <source>Stop the Update</source>
        <translation>Aktualisierung abbrechen</translation>
    </message>
    <message>
        <source>Stopped now, the update does not complete: the Quavrint Sync stays in its firmware loader until an update completes. Run the update again with Update.</source>
        <translation>Jetzt abgebrochen, wird die Aktualisierung nicht fertig: der Quavrint Sync bleibt in seinem Firmware-Lader, bis eine Aktualisierung fertig wird. Führen Sie sie mit Aktualisieren noch einmal aus.</translation>
    </message>
    <message>
        <source>The tempo maps are being sent. Stop?</source>
        <translation>Die Tempo-Maps werden gesendet. Abbrechen?</translation>
    </message>
    <message>
        <source>Stop Sending</source>
        <translation>Senden abbrechen</translation>
    </message>
</context>
<context>
    <name>QuavrintSyncClass</name>
    <message>
        <source>QuavrintSync</source>
        <translation>QuavrintSync</translation>
    </message>
    <message>
        <source>Tempo Map</source>
        <translation>Tempo-Map</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>StartupOptions</name>
    <message>
        <source>Write the debug log to the terminal instead of its file.</source>
        <translation>Das Debug-Protokoll ins Terminal schreiben statt in seine Datei.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Die Version zeigen und beenden.</translation>
    </message>
    <message>
        <source>Fills, backs up and syncs the nine tempo maps of the Quavrint Sync and updates its firmware.</source>
        <translation>Füllt, sichert und überträgt die neun Tempo-Maps des Quavrint Sync und aktualisiert seine Firmware.</translation>
    </message>
    <message>
        <source>A tempo map backup to open into the tempo map page.</source>
        <translation>Eine Tempo-Map-Sicherung, die in die Tempo-Map-Seite geladen wird.</translation>
    </message>
    <message>
        <source>[FILE.qvn]</source>
        <translation>[DATEI.qvn]</translation>
    </message>
    <message>
        <source>Only one backup file can be opened, not %1.</source>
        <translation>Es kann nur eine Sicherungsdatei geöffnet werden, nicht %1.</translation>
    </message>
    <message>
        <source>Try &apos;quavrint-sync --help&apos;.</source>
        <translation>Mehr mit &apos;quavrint-sync --help&apos;.</translation>
    </message>
    <message>
        <source>quavrint-sync: debug log in %1
</source>
        <translation>quavrint-sync: Debug-Protokoll in %1
</translation>
    </message>
    <message>
        <source>quavrint-sync: cannot write the debug log to %1
</source>
        <translation>quavrint-sync: das Debug-Protokoll kann nicht nach %1 geschrieben werden
</translation>
    </message>
</context>
<context>
    <name>TempoConversion</name>
    <message>
        <source>The MIDI file holds no tempo map: its first track has no tempo, time-signature or end-of-track event</source>
        <translation>Die MIDI-Datei enthält keine Tempo-Map: ihre erste Spur hat kein Tempo-, Taktart- oder Spurende-Ereignis</translation>
    </message>
    <message>
        <source>The first track cannot be read past tick %1 (bar %2): the map keeps the tempo and time signature in force there to the end of the song</source>
        <translation>Die erste Spur ist ab Tick %1 (Takt %2) nicht lesbar: Die Tempo-Map behält das dort geltende Tempo und die Taktart bis zum Ende des Songs</translation>
    </message>
    <message>
        <source>The first track cannot be read past tick %1 (bar %2): the map ends there</source>
        <translation>Die erste Spur ist ab Tick %1 (Takt %2) nicht lesbar: Die Tempo-Map endet dort</translation>
    </message>
    <message>
        <source>The tempo is only in track %1, not in the first track: the map keeps 120 BPM</source>
        <translation>Das Tempo steht nur in Spur %1, nicht in der ersten Spur: Die Tempo-Map bleibt bei 120 BPM</translation>
    </message>
    <message>
        <source>The time signature is only in track %1, not in the first track: the map keeps 4/4</source>
        <translation>Die Taktart steht nur in Spur %1, nicht in der ersten Spur: Die Tempo-Map bleibt im 4/4-Takt</translation>
    </message>
</context>
<context>
    <name>TempoMapEdit</name>
    <message>
        <source>There is no run %1</source>
        <translation>Es gibt keinen Abschnitt %1</translation>
    </message>
    <message>
        <source>A run of less than two bars cannot be split</source>
        <translation>Ein Abschnitt von weniger als zwei Takten kann nicht geteilt werden</translation>
    </message>
    <message>
        <source>A map keeps at least one run: Delete on the row empties the slot</source>
        <translation>Eine Tempo-Map behält mindestens einen Abschnitt: „Löschen“ in der Zeile leert den Slot</translation>
    </message>
    <message>
        <source>Nothing to make a map of: write for example “%1”</source>
        <translation>Nichts, woraus eine Tempo-Map werden kann: schreiben Sie zum Beispiel „%1“</translation>
    </message>
    <message>
        <source>Part %1 (“%2”)</source>
        <translation>Teil %1 („%2“)</translation>
    </message>
    <message>
        <source>%1 is not of the form “%2”</source>
        <translation>%1 hat nicht die Form „%2“</translation>
    </message>
    <message>
        <source>%1: a part has %2 to %3 bars</source>
        <translation>%1: ein Teil hat %2 bis %3 Takte</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The device holds %1 bytes of tempo maps: with this change the slots would take %2, %3 bytes too many</source>
        <translation>Das Gerät fasst %1 Bytes Tempo-Maps: mit dieser Änderung belegten die Slots %2, %3 Bytes zu viel</translation>
    </message>
    <message>
        <source>32 bars 4/4 at 120, then 16 bars 7/8 at 132</source>
        <translation>32 Takte 4/4 bei 120, dann 16 Takte 7/8 bei 132</translation>
    </message>
    <message>
        <source>A run has %1 to %2 bars; a longer one takes several runs</source>
        <translation>Ein Abschnitt hat %1 bis %2 Takte; ein längerer belegt mehrere Abschnitte</translation>
    </message>
    <message>
        <source>A time signature has %1 to %2 beats of a note value of 1, 2, 4, 8 … %3</source>
        <translation>Eine Taktart hat %1 bis %2 Schläge mit einem Notenwert von 1, 2, 4, 8 … %3</translation>
    </message>
    <message>
        <source>A tempo lies between %1 and %2 BPM, with at most two decimals</source>
        <translation>Ein Tempo liegt zwischen %1 und %2 BPM, mit höchstens zwei Nachkommastellen</translation>
    </message>
    <message>
        <source>bars|bar</source>
        <comment>words for bars in a line that makes a map</comment>
        <translation>Takte|Takt</translation>
    </message>
    <message>
        <source>at</source>
        <comment>the word before a tempo in a line that makes a map</comment>
        <translation>bei</translation>
    </message>
    <message>
        <source>then</source>
        <comment>the word between parts of a line that makes a map</comment>
        <translation>dann</translation>
    </message>
</context>
<context>
    <name>TempoMapExport</name>
    <message>
        <source>The slot holds no tempo map</source>
        <translation>Der Slot enthält keine Tempo-Map</translation>
    </message>
    <message>
        <source>Run %1 has tempo 0, which a MIDI file cannot hold</source>
        <translation>Abschnitt %1 hat das Tempo 0, das eine MIDI-Datei nicht aufnehmen kann</translation>
    </message>
    <message>
        <source>Run %1 has a tempo of %2 BPM, slower than a MIDI file holds (%3 BPM)</source>
        <translation>Abschnitt %1 hat ein Tempo von %2 BPM, langsamer als eine MIDI-Datei aufnehmen kann (%3 BPM)</translation>
    </message>
    <message>
        <source>Run %1 has a time signature of 0 beats, a bar without length</source>
        <translation>Abschnitt %1 hat eine Taktart mit 0 Schlägen, einen Takt ohne Länge</translation>
    </message>
    <message>
        <source>Run %1 has no bars</source>
        <translation>Abschnitt %1 hat keine Takte</translation>
    </message>
</context>
<context>
    <name>TempoMapStore</name>
    <message>
        <source>The file is not a Quavrint Sync tempo map backup, or it is damaged</source>
        <translation>Die Datei ist keine Tempo-Map-Sicherung des Quavrint Sync, oder sie ist beschädigt</translation>
    </message>
    <message>
        <source>There is no tempo map to save</source>
        <translation>Es gibt keine Tempo-Map zu speichern</translation>
    </message>
    <message>
        <source>It does not begin with the signature &quot;QVN&quot;</source>
        <translation>Sie beginnt nicht mit der Kennung &quot;QVN&quot;</translation>
    </message>
    <message>
        <source>It is %1 bytes long, too short for an image</source>
        <translation>Sie ist %1 Bytes lang, zu kurz für ein Abbild</translation>
    </message>
    <message>
        <source>Its version %1 is not known (1 and 2 are)</source>
        <translation>Ihre Version %1 ist unbekannt (bekannt sind 1 und 2)</translation>
    </message>
    <message>
        <source>It is %1 bytes long, shorter than the %2-byte header of version %3</source>
        <translation>Sie ist %1 Bytes lang, kürzer als der %2 Bytes lange Kopf der Version %3</translation>
    </message>
    <message>
        <source>It is %1 bytes long, far more than an image holds</source>
        <translation>Sie ist %1 Bytes lang, weit mehr als ein Abbild fasst</translation>
    </message>
    <message>
        <source>Its length field says %1 bytes, but the file has %2</source>
        <translation>Ihr Längenfeld nennt %1 Bytes, die Datei hat aber %2</translation>
    </message>
    <message>
        <source>Slot %1 holds %2 bytes, which are no whole tempo-map items</source>
        <translation>Slot %1 umfasst %2 Bytes, das sind keine ganzen Tempo-Map-Einträge</translation>
    </message>
    <message>
        <source>Slot %1 lies outside the data area (bytes %2 to %3 of %4)</source>
        <translation>Slot %1 liegt außerhalb des Datenbereichs (Bytes %2 bis %3 von %4)</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>Die Datei ist leer</translation>
    </message>
    <message>
        <source>No image was received</source>
        <translation>Es wurde kein Abbild empfangen</translation>
    </message>
</context>
<context>
    <name>TempoPlot</name>
    <message>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>Takt</translation>
    </message>
    <message>
        <source>Run %1: bars %2, %3, %4 BPM, %5</source>
        <translation>Abschnitt %1: Takte %2, %3, %4 BPM, %5</translation>
    </message>
    <message>
        <source>Tempo over bars</source>
        <translation>Tempo über die Takte</translation>
    </message>
    <message>
        <source>No tempo map</source>
        <translation>Keine Tempo-Map</translation>
    </message>
    <message>
        <source>bars %1: %2, %3 BPM</source>
        <translation>Takte %1: %2, %3 BPM</translation>
    </message>
    <message>
        <source>1 more run in the table</source>
        <translation>1 weiterer Abschnitt in der Tabelle</translation>
    </message>
    <message>
        <source>%L1 more runs in the table</source>
        <translation>%L1 weitere Abschnitte in der Tabelle</translation>
    </message>
</context>
<context>
    <name>TempoRunModel</name>
    <message>
        <source>none (less than a bar)</source>
        <translation>keiner (weniger als ein Takt)</translation>
    </message>
    <message>
        <source>–</source>
        <translation>–</translation>
    </message>
    <message>
        <source>No time: the run has tempo 0</source>
        <translation>Keine Dauer: der Abschnitt hat Tempo 0</translation>
    </message>
    <message>
        <source>Bars</source>
        <translation>Takte</translation>
    </message>
    <message>
        <source>Time signature</source>
        <translation>Taktart</translation>
    </message>
    <message>
        <source>Tempo (BPM)</source>
        <translation>Tempo (BPM)</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>%L1–%L2</source>
        <translation>%L1–%L2</translation>
    </message>
    <message>
        <source>Edit Bars</source>
        <translation>Takte ändern</translation>
    </message>
    <message>
        <source>Edit Time Signature</source>
        <translation>Taktart ändern</translation>
    </message>
    <message>
        <source>Edit Tempo</source>
        <translation>Tempo ändern</translation>
    </message>
</context>
<context>
    <name>TempoSlotSummary</name>
    <message>
        <source>1 run</source>
        <translation>1 Abschnitt</translation>
    </message>
    <message>
        <source>1 bar</source>
        <translation>1 Takt</translation>
    </message>
    <message>
        <source>no time: a run has tempo 0</source>
        <translation>keine Dauer: ein Abschnitt hat Tempo 0</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>No tempo map: load a MIDI file or a backup file, or drop one here</source>
        <translation>Keine Tempo-Map: eine MIDI-Datei oder Sicherung laden oder hier ablegen</translation>
    </message>
    <message>
        <source>%1: %2
Double-click the name to see the tempo map</source>
        <translation>%1: %2
Doppelklick auf den Namen zeigt die Tempo-Map</translation>
    </message>
    <message>
        <source>%L1 runs</source>
        <translation>%L1 Abschnitte</translation>
    </message>
    <message>
        <source>%L1 bars</source>
        <translation>%L1 Takte</translation>
    </message>
    <message>
        <source>This slot: %L1 of %L2 bytes</source>
        <translation>Dieser Slot: %L1 von %L2 Bytes</translation>
    </message>
    <message>
        <source>All slots: %L1 of %L2 bytes used, %L3 bytes too many</source>
        <translation>Alle Slots: %L1 von %L2 Bytes belegt, %L3 Bytes zu viel</translation>
    </message>
    <message>
        <source>All slots: %L1 of %L2 bytes used, %L3 bytes left</source>
        <translation>Alle Slots: %L1 von %L2 Bytes belegt, %L3 Bytes frei</translation>
    </message>
</context>
<context>
    <name>TempoSlotView</name>
    <message>
        <source>Slot %1: %2</source>
        <translation>Slot %1: %2</translation>
    </message>
    <message>
        <source>%1 – Tempo map</source>
        <translation>%1 – Tempo-Map</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>the file goes on for %1 of %2 beats after bar %L3</source>
        <translation>die Datei geht nach Takt %L3 noch %1 von %2 Schlägen weiter</translation>
    </message>
    <message>
        <source>New Map…</source>
        <translation>Neue Tempo-Map…</translation>
    </message>
    <message>
        <source>Insert Run</source>
        <translation>Abschnitt einfügen</translation>
    </message>
    <message>
        <source>Split Run</source>
        <translation>Abschnitt teilen</translation>
    </message>
    <message>
        <source>Delete Run</source>
        <translation>Abschnitt löschen</translation>
    </message>
    <message>
        <source>New Map</source>
        <translation>Neue Tempo-Map</translation>
    </message>
    <message>
        <source>New map</source>
        <translation>Neue Tempo-Map</translation>
    </message>
    <message>
        <source>&amp;Show tempo map…</source>
        <translation>Tempo-Map &amp;anzeigen…</translation>
    </message>
    <message>
        <source>&amp;Export as MIDI file…</source>
        <translation>Als MIDI-Datei &amp;exportieren…</translation>
    </message>
    <message>
        <source>Export as MIDI file with a &amp;click track…</source>
        <translation>Als MIDI-Datei mit &amp;Klickspur exportieren…</translation>
    </message>
</context>
<context>
    <name>TempoSlotViewClass</name>
    <message>
        <source>Tempo map</source>
        <translation>Tempo-Map</translation>
    </message>
    <message>
        <source>Runs:</source>
        <translation>Abschnitte:</translation>
    </message>
    <message>
        <source>Bars:</source>
        <translation>Takte:</translation>
    </message>
    <message>
        <source>Playing time:</source>
        <translation>Spieldauer:</translation>
    </message>
    <message>
        <source>Count-in:</source>
        <translation>Vorlauf:</translation>
    </message>
    <message>
        <source>Loop:</source>
        <translation>Loop:</translation>
    </message>
    <message>
        <source>Unfinished bar:</source>
        <translation>Unvollständiger Takt:</translation>
    </message>
    <message>
        <source>Adds the part bar to the map as one more bar</source>
        <translation>Fügt den angefangenen Takt der Tempo-Map als weiteren Takt hinzu</translation>
    </message>
    <message>
        <source>Warnings:</source>
        <translation>Warnungen:</translation>
    </message>
    <message>
        <source>Adds a bar after the selected run, in its time signature and tempo (Insert)</source>
        <translation>Fügt nach dem gewählten Abschnitt einen Takt in dessen Taktart und Tempo ein (Einfg)</translation>
    </message>
    <message>
        <source>Divides the selected run into two runs of half its bars</source>
        <translation>Teilt den gewählten Abschnitt in zwei Abschnitte mit je der Hälfte seiner Takte</translation>
    </message>
    <message>
        <source>Removes the selected run from the map (Delete)</source>
        <translation>Entfernt den gewählten Abschnitt aus der Tempo-Map (Entf)</translation>
    </message>
    <message>
        <source>Runs of bars, each with its time signature and tempo; Enter makes the slot&apos;s map of them</source>
        <translation>Abschnitte von Takten, jeder mit Taktart und Tempo; die Eingabetaste macht daraus die Tempo-Map des Slots</translation>
    </message>
    <message>
        <source>Replaces the slot&apos;s map with the runs written beside it</source>
        <translation>Ersetzt die Tempo-Map des Slots durch die daneben geschriebenen Abschnitte</translation>
    </message>
    <message>
        <source>Count as a &amp;Whole Bar</source>
        <translation>Als &amp;ganzen Takt zählen</translation>
    </message>
    <message>
        <source>&amp;Insert Run</source>
        <translation>Abschnitt &amp;einfügen</translation>
    </message>
    <message>
        <source>S&amp;plit Run</source>
        <translation>Abschnitt &amp;teilen</translation>
    </message>
    <message>
        <source>&amp;Delete Run</source>
        <translation>Abschnitt &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;New map:</source>
        <translation>&amp;Neue Tempo-Map:</translation>
    </message>
    <message>
        <source>&amp;Make Map</source>
        <translation>&amp;Map erstellen</translation>
    </message>
</context>
<context>
    <name>TempoSlotWidget</name>
    <message>
        <source>Open MIDI File</source>
        <translation>MIDI-Datei öffnen</translation>
    </message>
    <message>
        <source>MIDI Files (*.mid);;All files (*.*)</source>
        <translation>MIDI-Dateien (*.mid);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>The file does not contain a tempo map</source>
        <translation>Die Datei enthält keine Tempo-Map</translation>
    </message>
    <message>
        <source>on device</source>
        <translation>auf dem Gerät</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>not on device</source>
        <translation>nicht auf dem Gerät</translation>
    </message>
    <message>
        <source>The Quavrint Sync holds this slot as shown here.</source>
        <translation>Der Quavrint Sync enthält diesen Slot so, wie er hier steht.</translation>
    </message>
    <message>
        <source>The Quavrint Sync holds another tempo map, name, count-in or loop in this slot: Sync sends what is shown here.</source>
        <translation>Der Quavrint Sync enthält in diesem Slot eine andere Tempo-Map, einen anderen Namen, Vorzähler oder Loop: Sync sendet, was hier steht.</translation>
    </message>
    <message>
        <source>This slot is empty on the Quavrint Sync: Sync sends what is shown here.</source>
        <translation>Dieser Slot ist auf dem Quavrint Sync leer: Sync sendet, was hier steht.</translation>
    </message>
    <message>
        <source>The tempo map cannot be exported as a MIDI file: %1</source>
        <translation>Die Tempo-Map kann nicht als MIDI-Datei exportiert werden: %1</translation>
    </message>
    <message>
        <source>Export as MIDI File</source>
        <translation>Als MIDI-Datei exportieren</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Soll die Datei ersetzt werden?</translation>
    </message>
    <message>
        <source>The MIDI file could not be written</source>
        <translation>Die MIDI-Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Stored as: %1</source>
        <translation>Gespeichert als: %1</translation>
    </message>
    <message>
        <source>Cut to the first %1 characters.</source>
        <translation>Auf die ersten %1 Zeichen gekürzt.</translation>
    </message>
    <message>
        <source>Characters outside Latin-1 are stored as ?.</source>
        <translation>Zeichen außerhalb von Latin-1 werden als ? gespeichert.</translation>
    </message>
    <message>
        <source>Slot name</source>
        <translation>Name des Slots</translation>
    </message>
    <message>
        <source>Change Count-in</source>
        <translation>Vorzähler ändern</translation>
    </message>
    <message>
        <source>Change Loop</source>
        <translation>Loop ändern</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>Datei laden</translation>
    </message>
    <message>
        <source>Delete Slot</source>
        <translation>Slot löschen</translation>
    </message>
    <message>
        <source>Count the Part Bar</source>
        <translation>Angefangenen Takt zählen</translation>
    </message>
    <message>
        <source>Drop File</source>
        <translation>Datei ablegen</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben verschieben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten verschieben</translation>
    </message>
    <message>
        <source>Move Slot</source>
        <translation>Slot verschieben</translation>
    </message>
    <message>
        <source>&amp;Rename…</source>
        <translation>&amp;Umbenennen…</translation>
    </message>
    <message>
        <source>Slot &amp;%1:</source>
        <translation>Slot &amp;%1:</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>Slot %1</source>
        <translation>Slot %1</translation>
    </message>
    <message>
        <source>Slot %1: %2</source>
        <translation>Slot %1: %2</translation>
    </message>
    <message>
        <source>Return shows the tempo map, F2 renames the slot.</source>
        <translation>Eingabe zeigt die Tempo-Map, F2 benennt den Slot um.</translation>
    </message>
    <message>
        <source>Slot %1 count-in</source>
        <translation>Slot %1 Vorlauf</translation>
    </message>
    <message>
        <source>Bars counted in before the tempo map plays</source>
        <translation>Takte, die vor der Tempo-Map eingezählt werden</translation>
    </message>
    <message>
        <source>Slot %1 loop</source>
        <translation>Slot %1 Loop</translation>
    </message>
    <message>
        <source>Load slot %1</source>
        <translation>Slot %1 laden</translation>
    </message>
    <message>
        <source>Fills the slot from a MIDI file or a backup file</source>
        <translation>Füllt den Slot aus einer MIDI-Datei oder einer Sicherungsdatei</translation>
    </message>
    <message>
        <source>Delete slot %1</source>
        <translation>Slot %1 löschen</translation>
    </message>
    <message>
        <source>Empties the slot and resets its count-in and loop</source>
        <translation>Leert den Slot und setzt Vorlauf und Loop zurück</translation>
    </message>
    <message>
        <source>Slot %1 warnings</source>
        <translation>Slot %1 Warnungen</translation>
    </message>
</context>
<context>
    <name>TempoSlotWidgetClass</name>
    <message>
        <source>TempoSlotWidget</source>
        <translation>TempoSlotWidget</translation>
    </message>
    <message>
        <source>slot 1</source>
        <translation>Slot 1</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Cou&amp;nt in : </source>
        <translation>&amp;Vorlauf : </translation>
    </message>
    <message>
        <source>Loo&amp;p :  </source>
        <translation>Loo&amp;p :  </translation>
    </message>
    <message>
        <source>&amp;Load</source>
        <translation>&amp;Laden</translation>
    </message>
    <message>
        <source>D&amp;elete</source>
        <translation>Lösc&amp;hen</translation>
    </message>
</context>
<context>
    <name>TempoUndoRecorder</name>
    <message>
        <source>Change Slots</source>
        <translation>Slots ändern</translation>
    </message>
    <message>
        <source>Delete Slot</source>
        <translation>Slot löschen</translation>
    </message>
    <message>
        <source>Edit Tempo Map</source>
        <translation>Tempo-Map bearbeiten</translation>
    </message>
    <message>
        <source>Fill Slot</source>
        <translation>Slot füllen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Change Count-in</source>
        <translation>Vorzähler ändern</translation>
    </message>
    <message>
        <source>Change Loop</source>
        <translation>Loop ändern</translation>
    </message>
    <message>
        <source>Change Slot</source>
        <translation>Slot ändern</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederherstellen: %1</translation>
    </message>
</context>
<context>
    <name>TempoWidget</name>
    <message>
        <source>Quavrint Sync Tempo Map Files (*.qvn)</source>
        <translation>Quavrint-Sync-Tempo-Map-Dateien (*.qvn)</translation>
    </message>
    <message>
        <source>The tempo maps do not fit into the QVN: please delete slots until they fit</source>
        <translation>Die Tempo-Maps passen nicht in den QVN: bitte Slots löschen, bis sie passen</translation>
    </message>
    <message>
        <source>There is no tempo map to sync</source>
        <translation>Es gibt keine Tempo-Map zum Übertragen</translation>
    </message>
    <message>
        <source>The tempo maps could not be prepared for sending</source>
        <translation>Die Tempo-Maps konnten nicht zum Senden vorbereitet werden</translation>
    </message>
    <message>
        <source>Are you sure you want to clear all tempo maps?</source>
        <translation>Sollen wirklich alle Tempo-Maps gelöscht werden?</translation>
    </message>
    <message>
        <source>Open TempoMap File</source>
        <translation>Tempo-Map-Datei öffnen</translation>
    </message>
    <message>
        <source>Save TempoMap File</source>
        <translation>Tempo-Map-Datei speichern</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Soll die Datei ersetzt werden?</translation>
    </message>
    <message>
        <source>The backup file could not be saved</source>
        <translation>Die Sicherungsdatei konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Connect the Quavrint Sync to send the tempo maps to it</source>
        <translation>Schließen Sie den Quavrint Sync an, um ihm die Tempo-Maps zu senden</translation>
    </message>
    <message>
        <source>Connect the Quavrint Sync to clear its tempo maps</source>
        <translation>Schließen Sie den Quavrint Sync an, um seine Tempo-Maps zu löschen</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Zusammenstellung</translation>
    </message>
    <message>
        <source>Open and save the set, and the sets opened lately</source>
        <translation>Die Zusammenstellung öffnen und speichern, und die zuletzt geöffneten</translation>
    </message>
    <message>
        <source>Do you want to save the tempo maps of this page?</source>
        <translation>Möchten Sie die Tempo-Maps dieser Seite speichern?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Möchten Sie die Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>They are neither saved nor synced, and are lost otherwise.</source>
        <translation>Sie sind weder gespeichert noch synchronisiert und gehen sonst verloren.</translation>
    </message>
    <message>
        <source>The tempo maps on the Quavrint Sync are cleared as well.</source>
        <translation>Die Tempo-Maps auf dem Quavrint Sync werden ebenfalls gelöscht.</translation>
    </message>
    <message>
        <source>The tempo maps of the Quavrint Sync differ from the rows on this page, which hold changes that are neither synced nor saved.

Replace the rows with the tempo maps of the Quavrint Sync?</source>
        <translation>Die Tempo-Maps des Quavrint Sync unterscheiden sich von den Zeilen dieser Seite, die Änderungen enthalten, die weder synchronisiert noch gespeichert sind.

Die Zeilen durch die Tempo-Maps des Quavrint Sync ersetzen?</translation>
    </message>
    <message>
        <source>The tempo maps of the Quavrint Sync differ from the rows on this page, which were opened from %1 and not synced since.

Replace the rows with the tempo maps of the Quavrint Sync?</source>
        <translation>Die Tempo-Maps des Quavrint Sync unterscheiden sich von den Zeilen dieser Seite, die aus %1 geöffnet und seitdem nicht synchronisiert wurden.

Die Zeilen durch die Tempo-Maps des Quavrint Sync ersetzen?</translation>
    </message>
    <message>
        <source>Replace rows</source>
        <translation>Zeilen ersetzen</translation>
    </message>
    <message>
        <source>Keep rows</source>
        <translation>Zeilen behalten</translation>
    </message>
    <message>
        <source>All tempo maps are cleared, on the Quavrint Sync as well.</source>
        <translation>Alle Tempo-Maps sind gelöscht, auch auf dem Quavrint Sync.</translation>
    </message>
    <message>
        <source>%L1 of %L2 bytes used</source>
        <translation>%L1 von %L2 Bytes belegt</translation>
    </message>
    <message>
        <source>Undo and redo the changes to the set</source>
        <translation>Änderungen an der Zusammenstellung rückgängig machen und wiederherstellen</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Alle löschen</translation>
    </message>
    <message>
        <source>Open Set</source>
        <translation>Zusammenstellung öffnen</translation>
    </message>
    <message>
        <source>Take the Device&apos;s Maps</source>
        <translation>Tempo-Maps des Geräts übernehmen</translation>
    </message>
    <message>
        <source>Drop Files</source>
        <translation>Dateien ablegen</translation>
    </message>
    <message>
        <source>The rows from Slot %1 down hold %2 of the %3 files dropped; these were not loaded:
%4</source>
        <translation>Die Zeilen ab Slot %1 fassen %2 der %3 abgelegten Dateien; diese wurden nicht geladen:
%4</translation>
    </message>
    <message>
        <source>Tempo map space used</source>
        <translation>Belegter Tempo-Map-Speicher</translation>
    </message>
    <message>
        <source>Tempo map slots</source>
        <translation>Tempo-Map-Slots</translation>
    </message>
    <message>
        <source>Sends the nine slots to the Quavrint Sync</source>
        <translation>Sendet die neun Slots an den Quavrint Sync</translation>
    </message>
    <message>
        <source>Empties all slots, here and on the Quavrint Sync</source>
        <translation>Leert alle Slots, hier und auf dem Quavrint Sync</translation>
    </message>
    <message>
        <source>Fills the nine slots from a backup file</source>
        <translation>Füllt die neun Slots aus einer Sicherungsdatei</translation>
    </message>
    <message>
        <source>Writes the nine slots to a backup file</source>
        <translation>Schreibt die neun Slots in eine Sicherungsdatei</translation>
    </message>
    <message>
        <source>E&amp;dit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Se&amp;t</source>
        <translation>&amp;Zusammenstellung</translation>
    </message>
</context>
<context>
    <name>TempoWidgetClass</name>
    <message>
        <source>TempoWidget</source>
        <translation>TempoWidget</translation>
    </message>
    <message>
        <source>Available Tempo Map Space :</source>
        <translation>Freier Tempo-Map-Speicher :</translation>
    </message>
    <message>
        <source>Clear &amp;All</source>
        <translation>&amp;Alle löschen</translation>
    </message>
    <message>
        <source>&amp;Sync</source>
        <translation>&amp;Sync</translation>
    </message>
    <message>
        <source>Tempo Map &amp;Backup : </source>
        <translation>&amp;Tempo-Map-Sicherung : </translation>
    </message>
    <message>
        <source>Load &amp;File</source>
        <translation>&amp;Datei laden</translation>
    </message>
    <message>
        <source>Sa&amp;ve File</source>
        <translation>Datei spei&amp;chern</translation>
    </message>
</context>
<context>
    <name>TransferInManager</name>
    <message>
        <source>its first packet is numbered %1, not 0 or %2</source>
        <translation>ihr erstes Paket trägt die Nummer %1, nicht 0 oder %2</translation>
    </message>
    <message>
        <source>packet %1 came where packet %2 was due</source>
        <translation>Paket %1 kam, wo Paket %2 fällig war</translation>
    </message>
    <message>
        <source>packet %1 is malformed</source>
        <translation>Paket %1 ist fehlerhaft</translation>
    </message>
    <message>
        <source>it holds more than %1 bytes</source>
        <translation>sie enthält mehr als %1 Bytes</translation>
    </message>
    <message>
        <source>its data does not match the checksum of its header</source>
        <translation>ihre Daten passen nicht zur Prüfsumme ihres Kopfes</translation>
    </message>
    <message>
        <source>page %1 of %2 was refused %3 times (%4)</source>
        <translation>Seite %1 von %2 wurde %3-mal abgelehnt (%4)</translation>
    </message>
    <message>
        <source>page %1 of %2 never came intact</source>
        <translation>Seite %1 von %2 kam nie unbeschädigt an</translation>
    </message>
    <message>
        <source>the device announces %1 pages, more than the %2 a tempo-map image can fill</source>
        <translation>das Gerät kündigt %1 Seiten an, mehr als die %2, die ein Tempo-Map-Abbild füllen kann</translation>
    </message>
    <message>
        <source>the device sent page %1 where %2 pages were announced</source>
        <translation>das Gerät sandte Seite %1, obwohl %2 Seiten angekündigt waren</translation>
    </message>
    <message>
        <source>page %1 of %2 has more packets than %3 bytes need</source>
        <translation>Seite %1 von %2 hat mehr Pakete, als %3 Bytes brauchen</translation>
    </message>
</context>
<context>
    <name>TransferOutManager</name>
    <message>
        <source>Data transfer in progress</source>
        <translation>Datenübertragung läuft</translation>
    </message>
    <message>
        <source>QVN transfer failed: there is no data to send</source>
        <translation>QVN-Übertragung fehlgeschlagen: es gibt keine Daten zu senden</translation>
    </message>
    <message>
        <source>QVN firmware update successful</source>
        <translation>QVN-Firmware-Update erfolgreich</translation>
    </message>
    <message>
        <source>Tempo Map transfer successful</source>
        <translation>Tempo-Map-Übertragung erfolgreich</translation>
    </message>
    <message>
        <source>QVN firmware update failed</source>
        <translation>QVN-Firmware-Update fehlgeschlagen</translation>
    </message>
    <message>
        <source>Tempo Map transfer failed</source>
        <translation>Tempo-Map-Übertragung fehlgeschlagen</translation>
    </message>
    <message>
        <source>QVN transfer timed out</source>
        <translation>Zeitüberschreitung bei der QVN-Übertragung</translation>
    </message>
    <message>
        <source>The Quavrint Sync was disconnected during the transfer</source>
        <translation>Der Quavrint Sync wurde während der Übertragung getrennt</translation>
    </message>
    <message>
        <source>QVN firmware update failed: the Quavrint Sync refused page %1 of %2 %3 times</source>
        <translation>QVN-Firmware-Update fehlgeschlagen: der Quavrint Sync hat Seite %1 von %2 %3-mal abgelehnt</translation>
    </message>
    <message>
        <source>Tempo Map transfer failed: the Quavrint Sync refused page %1 of %2 %3 times</source>
        <translation>Tempo-Map-Übertragung fehlgeschlagen: der Quavrint Sync hat Seite %1 von %2 %3-mal abgelehnt</translation>
    </message>
    <message>
        <source>The transfer failed: the MIDI system went away</source>
        <translation>Die Übertragung ist fehlgeschlagen: das MIDI-System ist nicht mehr da</translation>
    </message>
    <message>
        <source>%1: a message could not be sent to the Quavrint Sync (%2)</source>
        <translation>%1: eine Nachricht konnte nicht an den Quavrint Sync gesendet werden (%2)</translation>
    </message>
    <message>
        <source>It stays in its firmware loader: run the update again.</source>
        <translation>Er bleibt in seinem Firmware-Lader: Starten Sie das Update erneut.</translation>
    </message>
    <message>
        <source>QVN firmware update failed: the Quavrint Sync refused the image it received as a whole.</source>
        <translation>QVN-Firmware-Update fehlgeschlagen: der Quavrint Sync hat das empfangene Abbild als Ganzes abgelehnt.</translation>
    </message>
    <message>
        <source>QVN firmware update failed: the Quavrint Sync ended the transfer at page %1 of %2.</source>
        <translation>QVN-Firmware-Update fehlgeschlagen: der Quavrint Sync hat die Übertragung bei Seite %1 von %2 beendet.</translation>
    </message>
    <message>
        <source>Tempo Map transfer failed: the Quavrint Sync refused the tempo maps it received as a whole.</source>
        <translation>Tempo-Map-Übertragung fehlgeschlagen: der Quavrint Sync hat die empfangenen Tempo Maps als Ganzes abgelehnt.</translation>
    </message>
    <message>
        <source>Tempo Map transfer failed: the Quavrint Sync ended the transfer at page %1 of %2.</source>
        <translation>Tempo-Map-Übertragung fehlgeschlagen: der Quavrint Sync hat die Übertragung bei Seite %1 von %2 beendet.</translation>
    </message>
    <message>
        <source>Sync again to send them once more.</source>
        <translation>Synchronisieren Sie erneut, um sie noch einmal zu senden.</translation>
    </message>
</context>
</TS>
