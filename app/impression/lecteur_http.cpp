#include "impression/lecteur_http.h"
#include <QList>
#include <algorithm>

namespace zolt {

namespace {
// Where a marker not yet received could start at the earliest: the length of the text, less the
// part of its end that could be the marker's beginning. The limits are judged on this, so that
// an answer is refused or accepted alike whether its bytes come in one piece or one by one.
qsizetype debutPossibleMarqueur(const QByteArray& texte, QByteArrayView marqueur)
{
    for (qsizetype k = std::min(texte.size(), marqueur.size() - 1); k > 0; --k)
        if (QByteArrayView(texte).last(k) == marqueur.first(k)) return texte.size() - k;
    return texte.size();
}
}

QString LecteurHttp::messageTropLong() { return QStringLiteral("Réponse de l'imprimante trop longue."); }
QString LecteurHttp::messageIllisible() { return QStringLiteral("Réponse HTTP illisible."); }
QString LecteurHttp::messageCoupe() { return QStringLiteral("L'imprimante a coupé la connexion."); }

LecteurHttp::Etat LecteurHttp::ajouter(QByteArrayView octets)
{
    if (_etat != Etat::aSuivre) return _etat;
    _tampon.append(octets);
    return avancer();
}

LecteurHttp::Etat LecteurHttp::finDeConnexion()
{
    if (_etat != Etat::aSuivre) return _etat;
    if (_phase == Phase::jusquALaFin) return terminer();
    return echouer(messageCoupe());
}

LecteurHttp::Etat LecteurHttp::echouer(const QString& message)
{
    _phase = Phase::termine;
    _etat = Etat::erreur;
    _erreur = message;
    _tampon.clear();
    _corps.clear();
    return _etat;
}

LecteurHttp::Etat LecteurHttp::terminer()
{
    _phase = Phase::termine;
    _etat = Etat::complet;
    _tampon.clear();
    return _etat;
}

LecteurHttp::Etat LecteurHttp::avancer()
{
    for (;;) {
        switch (_phase) {
        case Phase::tete:
            if (!lireTete()) return _etat;
            break;
        case Phase::longueur:
        case Phase::donneesMorceau: {
            // _attendus was checked against the room left in the body when it was read.
            const qsizetype pris = std::min(_attendus, _tampon.size());
            _corps.append(_tampon.constData(), pris);
            _tampon.remove(0, pris);
            _attendus -= pris;
            if (_attendus > 0) return _etat;
            if (_phase == Phase::longueur) return terminer();
            _phase = Phase::finMorceau;
            break;
        }
        case Phase::finMorceau:
            if (_tampon.size() < 2) return _etat;
            if (!_tampon.startsWith("\r\n")) return echouer(messageIllisible());
            _tampon.remove(0, 2);
            _phase = Phase::tailleMorceau;
            break;
        case Phase::tailleMorceau:
            if (!lireTailleMorceau()) return _etat;
            break;
        case Phase::jusquALaFin:
            if (_tampon.size() > _limites.corps - _corps.size()) return echouer(messageTropLong());
            _corps.append(_tampon);
            _tampon.clear();
            return _etat;
        case Phase::termine:
            return _etat;
        }
    }
}

// One head: the status line and the fields. Returns false when it needs more bytes or has ended
// the reading.
bool LecteurHttp::lireTete()
{
    const qsizetype place = _limites.tete - _teteLue;
    const qsizetype fin = _tampon.indexOf("\r\n\r\n");
    if (fin < 0) {
        if (debutPossibleMarqueur(_tampon, "\r\n\r\n") + 4 > place) echouer(messageTropLong());
        return false;
    }
    if (fin + 4 > place) {
        echouer(messageTropLong());
        return false;
    }
    const QList<QByteArray> lignes = _tampon.left(fin).split('\n');
    _tampon.remove(0, fin + 4);
    _teteLue += fin + 4;

    const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
    const QByteArray code = premiere.value(1);
    const bool codeValide = code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!premiere.value(0).startsWith("HTTP/") || !codeValide) {
        echouer(messageIllisible());
        return false;
    }
    const int statut = code.toInt();
    if (statut < 200) return true;   // an interim answer: the real head follows
    _statut = statut;
    if (statut != 200) {
        terminer();
        return false;
    }

    bool morceaux = false;
    QByteArray longueur;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const qsizetype deux = lignes[i].indexOf(':');
        if (deux <= 0) continue;
        const QByteArray nom = lignes[i].left(deux).trimmed().toLower();
        const QByteArray valeur = lignes[i].mid(deux + 1).trimmed();
        if (nom == "transfer-encoding") {
            morceaux = morceaux || valeur.toLower().contains("chunked");
        } else if (nom == "content-length") {
            if (!longueur.isNull() && longueur != valeur) {
                echouer(messageIllisible());
                return false;
            }
            longueur = valeur;
        }
    }
    if (morceaux) {
        _phase = Phase::tailleMorceau;
        return true;
    }
    if (longueur.isNull()) {
        _phase = Phase::jusquALaFin;
        return true;
    }
    if (longueur.isEmpty() || !std::all_of(longueur.begin(), longueur.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        echouer(messageIllisible());
        return false;
    }
    // More digits than the limit has cannot be within it; fewer cannot overflow.
    if (longueur.size() > QByteArray::number(_limites.corps).size()) {
        echouer(messageTropLong());
        return false;
    }
    _attendus = longueur.toLongLong();
    if (_attendus > _limites.corps) {
        echouer(messageTropLong());
        return false;
    }
    if (_attendus == 0) {
        terminer();
        return false;
    }
    _phase = Phase::longueur;
    return true;
}

bool LecteurHttp::lireTailleMorceau()
{
    const qsizetype finLigne = _tampon.indexOf("\r\n");
    if (finLigne < 0) {
        if (debutPossibleMarqueur(_tampon, "\r\n") > _limites.ligneMorceau) echouer(messageTropLong());
        return false;
    }
    if (finLigne > _limites.ligneMorceau) {
        echouer(messageTropLong());
        return false;
    }
    QByteArray texte = _tampon.left(finLigne);
    const qsizetype pointVirgule = texte.indexOf(';');
    if (pointVirgule >= 0) texte.truncate(pointVirgule);
    texte = texte.trimmed();
    if (texte.isEmpty()) {
        echouer(messageIllisible());
        return false;
    }
    // Each digit is checked against the room left before it is added, so no size overflows.
    const qsizetype place = _limites.corps - _corps.size();
    qsizetype taille = 0;
    for (const char c : std::as_const(texte)) {
        int chiffre = -1;
        if (c >= '0' && c <= '9') chiffre = c - '0';
        else if (c >= 'a' && c <= 'f') chiffre = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') chiffre = c - 'A' + 10;
        if (chiffre < 0) {
            echouer(messageIllisible());
            return false;
        }
        if (taille > place / 16) {
            echouer(messageTropLong());
            return false;
        }
        taille = taille * 16 + chiffre;
    }
    if (taille > place) {
        echouer(messageTropLong());
        return false;
    }
    _tampon.remove(0, finLigne + 2);
    if (taille == 0) {
        // The last chunk; any trailer fields are not needed (the connection closes).
        terminer();
        return false;
    }
    _attendus = taille;
    _phase = Phase::donneesMorceau;
    return true;
}
}
