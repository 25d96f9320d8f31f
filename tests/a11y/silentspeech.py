# Orca's speech for the check, loaded as Orca's orca-customizations.py:
# what Orca would say still reaches its debug log ("SPEECH OUTPUT"), but no
# speech server is started, so nothing waits for a sound card the test
# machine lacks. The log is written line by line, so that the check reads
# each utterance as soon as it is made.
import sys
import types

from orca import debug

if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)


class SpeechServer:
    @staticmethod
    def getFactoryName():
        return "silent"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        return SpeechServer()

    @staticmethod
    def shutdownActiveServers():
        pass

    def getInfo(self):
        return ["silent", "silent"]

    def getVoiceFamilies(self):
        return []

    def __getattr__(self, name):
        return lambda *args, **kwargs: None


_factory = types.ModuleType("orca.speechdispatcherfactory")
_factory.SpeechServer = SpeechServer
sys.modules["orca.speechdispatcherfactory"] = _factory
