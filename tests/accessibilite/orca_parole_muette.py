# A speech server for Orca that says nothing: the suite reads what Orca would say from its debug
# file ("SPEECH OUTPUT" lines, written before any server is asked), on a machine with no sound
# device and no speech synthesiser. Chosen by "speechServerFactory" in the slice's
# user-settings.conf (orca_lanceur.py writes it); Orca imports it from its preferences folder.
from orca import speechserver


class SpeechServer(speechserver.SpeechServer):
    _seul = None

    @staticmethod
    def getFactoryName():
        return "Muette"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._seul is None:
            SpeechServer._seul = SpeechServer()
        return SpeechServer._seul

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._seul = None

    def getInfo(self):
        return ["Muette", "muette"]

    def getVoiceFamilies(self):
        return []
