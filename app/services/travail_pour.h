#pragma once
#include <QString>
#include <atomic>
#include <functional>

namespace zolt {

class PreferencesStore;

// What a long work throws when the merchant or branch it was started for is no longer the one
// signed in. Not a std::exception, so that the handlers of one step's own failure let it through
// to the work, which ends there quietly.
struct TravailCoupe {};

// Who a long work is for: the merchant and branch signed in when it began, and the sign-in they
// belong to. A sign-out or a branch switch ends that sign-in (`changerDeCompte`) before it changes
// anything, so that a work that outlives it (a reception, an import, the online copy, an upload)
// writes no row and no preference of what the user left: it checks inside each batch's
// transaction, before any row, and around each preference write, and ends at the first that finds
// it gone. What it wrote before is whole, its position moved only over what was committed, so the
// next run of the same merchant completes it as after a kill. Any thread.
class TravailPour {
public:
    // The signed-in merchant and branch as `p` holds them, in the current sign-in.
    static TravailPour courant(const PreferencesStore& p);
    // The same, from the program's preferences.
    static TravailPour courant();

    const QString& idm() const { return _idm; }
    const QString& idsuc() const { return _idsuc; }
    // Nobody signed in when the work began.
    bool sansMarchand() const { return _idm.isEmpty(); }
    // The sign-in's number: what a service keeps for one sign-in (its back-off, its last try) is
    // dropped when the next one begins.
    quint64 numero() const { return _generation; }

    // The places a work checks at, for the tests that end a sign-in at one of them.
    enum class Point { Lot, Preference };
    // Still the sign-in the work was started for.
    bool toujours() const;
    // Throws TravailCoupe when it is not.
    void verifier(Point point = Point::Lot) const;
    // Runs `ecrire` (a preference write, on any thread) only while the work's sign-in lasts: a
    // sign-out that begins meanwhile waits for it, and none begins between the check and the write.
    // False, with nothing written, once the sign-in ended.
    bool siToujours(const std::function<bool()>& ecrire) const;

    // Ends the current sign-in: the works started in it write nothing more. Waits for a
    // preference write of theirs in progress. The sign-out and the branch switch call it first.
    static void changerDeCompte();
    static quint64 generation();

    // Tests: called before each check, on the checking thread, so that a case can sign out at a
    // given batch or write of a work. Empty: nothing.
    static void observerVerifications(std::function<void(Point)> crochet);

private:
    TravailPour(QString idm, QString idsuc, quint64 generation) : _idm(std::move(idm)), _idsuc(std::move(idsuc)), _generation(generation) {}
    QString _idm;
    QString _idsuc;
    quint64 _generation = 0;
};
}
