"""The program the bridge's clients read: whether it still runs, and whose child a process is."""
import os


def vivant(pid, dossier):
    """The program runs and its slice has not ended (pont.sh leaves "fin" in its folder)."""
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return not os.path.exists(os.path.join(dossier, "fin"))


def parent(p):
    """The parent's process id, 0 when the process is gone."""
    try:
        with open("/proc/%d/stat" % p) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0
