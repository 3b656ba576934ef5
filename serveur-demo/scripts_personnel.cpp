// The staff scripts on the server: the workers register (online mode and the manual exchange),
// the branch's service hours, attendance recorded and rated as the device rates it, and the page
// the day's attendance QR code opens on a worker's telephone.
#include "scripts_personnel.h"
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/sqlite_db.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

namespace demo::personnel {
namespace {
using namespace zolt::personnel;

// Rows come from devices and from this server, with numbers either as text or as JSON numbers;
// comparing through this form makes 5 and "5" the same. Anything else, a missing field included,
// gives an empty text.
QString pTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers lose their decimals, so 7.0 gives "7"; the others keep 17 significant
        // digits, enough to read back the same double.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

Reponse succes(QJsonObject o = {})
{
    // Set after the caller's fields, so an answer built here cannot carry another status.
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

QJsonArray tableauDe(const QList<QJsonObject>& l)
{
    QJsonArray a;
    for (const auto& o : l) a.append(o);
    return a;
}

// The merchant's rows of a table, of one branch when one is given, live ones only when asked.
QList<QJsonObject> lignes(ServeurDemo& s, const QString& table, const QString& idm, const QString& idSuc = {}, bool vivantes = true)
{
    QList<QJsonObject> r;
    for (const auto& o : lignesStockees(s, table, idm)) {
        // Live means exactly "0": a row with no status at all is left out, not only one marked
        // "1". Rows made in this file therefore set the field themselves.
        if (vivantes && pTexte(o.value(QStringLiteral("status"))) != QLatin1String("0")) continue;
        if (!idSuc.isEmpty() && pTexte(o.value(QStringLiteral("id_suc"))) != idSuc) continue;
        r << o;
    }
    return r;
}

// Works on its own copy: the address is added to the answer only, and the stored row keeps the
// bare file name.
QJsonObject avecPhoto(ServeurDemo& s, QJsonObject o)
{
    const QString photo = pTexte(o.value(QStringLiteral("photo")));
    // An address is built only for a bare file name. An empty value, "no" or a value that already
    // holds a slash is left for the reader as it stands.
    if (!photo.isEmpty() && photo != QLatin1String("no") && !photo.contains(QLatin1Char('/')))
        o.insert(QStringLiteral("photo_url"), s.url() + QStringLiteral("/zolt/images_travailleurs/") + photo);
    return o;
}

// Does not look at the status, so a deactivated worker can still be found and updated by number.
std::optional<QJsonObject> parNumero(ServeurDemo& s, const QString& idm, const QString& id)
{
    for (const auto& o : lignesStockees(s, QStringLiteral("travailleurs"), idm))
        if (pTexte(o.value(QStringLiteral("id"))) == id) return o;
    return std::nullopt;
}

// The parts of a multipart form: field name to its bytes.
QHash<QString, QByteArray> partiesMultipart(const Requete& r)
{
    // A request that is not a multipart form gives an empty map, which envoiPhoto then reports as
    // missing fields. When a field name comes twice, the last part replaces the earlier one.
    QHash<QString, QByteArray> parties;
    const QByteArray type = r.entetes.value("content-type");
    const qsizetype b = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || b < 0) return parties;
    // 9 is the length of "boundary=". Unquoted, the boundary runs to the end of the header, so it
    // has to be the last parameter; quoted, it stops at the closing quote.
    QByteArray borne = type.mid(b + 9);
    if (borne.startsWith('"')) borne = borne.mid(1, borne.indexOf('"', 1) - 1);
    // In the body each boundary is preceded by two dashes; the closing one has two more behind it,
    // which this prefix matches as well.
    const QByteArray separateur = "--" + borne;
    qsizetype debut = r.corps.indexOf(separateur);
    while (debut >= 0) {
        const qsizetype suivant = r.corps.indexOf(separateur, debut + separateur.size());
        // The closing boundary has no successor, so the loop ends there; a part cut short before
        // its boundary is dropped too.
        if (suivant < 0) break;
        // Skips the line break after the boundary and leaves out the one before the next. With a
        // separator of 10 bytes at 0 and the next at 60, the part starts at 12 and is 46 long,
        // ending just before the break at 58.
        const QByteArray partie = r.corps.mid(debut + separateur.size() + 2, suivant - debut - separateur.size() - 4);
        // The first blank line ends the part's headers; later ones belong to the content.
        const qsizetype finEntetes = partie.indexOf("\r\n\r\n");
        if (finEntetes >= 0) {
            const QByteArray entetes = partie.left(finEntetes);
            const qsizetype n = entetes.indexOf("name=\"");
            // 6 is the length of `name="`. The first match is taken, so the field name must stand
            // before any `filename`. The content is copied as raw bytes, which a photo needs.
            if (n >= 0) parties.insert(QString::fromUtf8(entetes.mid(n + 6, entetes.indexOf('"', n + 6) - n - 6)), partie.mid(finEntetes + 4));
        }
        debut = suivant;
    }
    return parties;
}

// Serves a stored photo under /zolt/images_travailleurs/.
void servirPhoto(ServeurDemo& s, const QString& nom, const QString& fichier)
{
    // Each photo gets its own route. The path is captured by value because the handler runs long
    // after this call has returned, and the file is read anew for each request.
    s.route(QStringLiteral("/zolt/images_travailleurs/") + nom, [fichier](const Requete&, ServeurDemo&) {
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly)) return Reponse::erreur(QStringLiteral("Photo introuvable"), 404);
        return Reponse::brut(f.readAll(), "image/jpeg");
    });
}

// The order matters: the file is written first, then served, and only then named in the worker's
// row, so that a row never points to a photo that failed to save. An unknown matricule still gets
// the photo's name as answer.
Reponse envoiPhoto(const Requete& r, ServeurDemo& s)
{
    const QHash<QString, QByteArray> p = partiesMultipart(r);
    const QString idm = QString::fromUtf8(p.value(QStringLiteral("idm"))), matricule = QString::fromUtf8(p.value(QStringLiteral("matricule")));
    const QByteArray photo = p.value(QStringLiteral("photo"));
    if (idm.isEmpty() || matricule.isEmpty() || photo.isEmpty()) return Reponse::erreur(QStringLiteral("Photo ou matricule manquant"));
    // Built from the clock and a random number, with nothing taken from the request, as in
    // trav_1700000000000_42.jpg. The random part tells apart two uploads in the same millisecond.
    const QString nom = QStringLiteral("trav_") + QString::number(zolt::Horloge::msDepuisEpoque()) + QStringLiteral("_") +
                        QString::number(QRandomGenerator::system()->bounded(10000)) + QStringLiteral(".jpg");
    const QString dossier = s.dossier() + QStringLiteral("/images_travailleurs");
    QDir().mkpath(dossier);
    QFile f(dossier + QLatin1Char('/') + nom);
    // A partial write counts as a failure, as on a full disk.
    if (!f.open(QIODevice::WriteOnly) || f.write(photo) != photo.size()) return Reponse::erreur(QStringLiteral("Photo non enregistrée"));
    // Closing flushes the buffered bytes before a request can read the file through its route.
    f.close();
    servirPhoto(s, nom, f.fileName());
    for (auto o : lignesStockees(s, QStringLiteral("travailleurs"), idm))
        if (pTexte(o.value(QStringLiteral("iu"))) == matricule) {
            o.insert(QStringLiteral("photo"), nom);
            stockerLignes(s, QStringLiteral("travailleurs"), idm, {o});
        }
    return succes({{"photo", nom}});
}

Reponse apiPersonnel(const Requete& r, ServeurDemo& s)
{
    // Tested before the action because the photo upload carries its fields inside the multipart
    // parts, which envoiPhoto reads itself.
    if (r.entetes.value("content-type").startsWith("multipart/form-data")) return envoiPhoto(r, s);
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    const QString table = QStringLiteral("travailleurs");
    // Both names give the same answer: the live workers, each with its photo address when it has
    // one.
    if (action == QLatin1String("get") || action == QLatin1String("sync")) {
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
        QJsonArray data;
        for (const auto& o : lignes(s, table, idm, r.champ(QStringLiteral("id_suc")))) data.append(avecPhoto(s, o));
        return succes({{"data", data}});
    }
    if (action == QLatin1String("add") || action == QLatin1String("update")) {
        // The worker travels as JSON text in one field. Unreadable text gives an empty object,
        // which the check on merchant and matricule then refuses. The merchant is the one written
        // in the row, not the request's `idm`.
        QJsonObject o = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8()).object();
        const QString idmLigne = pTexte(o.value(QStringLiteral("idm")));
        if (idmLigne.isEmpty() || pTexte(o.value(QStringLiteral("iu"))).isEmpty()) return Reponse::erreur(QStringLiteral("Données du travailleur incomplètes"));
        if (action == QLatin1String("update")) {
            const auto ancien = parNumero(s, idmLigne, r.champ(QStringLiteral("id")));
            if (!ancien) return Reponse::erreur(QStringLiteral("Travailleur introuvable"));
            // The stored matricule wins over the one sent: attendance and payments refer to the
            // worker by it, so a change would cut them off from the worker.
            o.insert(QStringLiteral("iu"), ancien->value(QStringLiteral("iu")));
        } else {
            // Deactivated workers are compared too, so a matricule stays taken after its worker is
            // removed.
            for (const auto& e : lignesStockees(s, table, idmLigne))
                if (pTexte(e.value(QStringLiteral("iu"))) == pTexte(o.value(QStringLiteral("iu")))) return Reponse::erreur(QStringLiteral("Matricule déjà utilisé"));
        }
        stockerLignes(s, table, idmLigne, {o});
        return succes({{"message", action == QLatin1String("add") ? QStringLiteral("Travailleur ajouté") : QStringLiteral("Travailleur modifié")}});
    }
    if (action == QLatin1String("get_payroll_data") || action == QLatin1String("get_payment_history")) {
        // The period's staff payments: the three paying categories, whatever the branch for a
        // worker's line, of the branch asked for the history.
        const QString debut = r.champ(QStringLiteral("startDate")).left(10), fin = r.champ(QStringLiteral("endDate")).left(10);
        const QStringList categories{QStringLiteral("Primes"), QStringLiteral("Avance sur Salaire"), QStringLiteral("Salaires et Charges Sociales")};
        QList<QJsonObject> paiements;
        for (const auto& o : lignes(s, QStringLiteral("depenses"), idm)) {
            const QString jour = pTexte(o.value(QStringLiteral("date_operation"))).left(10);
            if (jour >= debut && jour <= fin && categories.contains(pTexte(o.value(QStringLiteral("categorie"))))) paiements << o;
        }
        QJsonArray data;
        if (action == QLatin1String("get_payment_history")) {
            for (const auto& o : paiements)
                if (r.champ(QStringLiteral("id_suc")).isEmpty() || pTexte(o.value(QStringLiteral("id_suc"))) == r.champ(QStringLiteral("id_suc"))) data.append(o);
            return succes({{"data", data}});
        }
        // The branch selects the workers, not the payments: an advance paid by another branch
        // still shows on the worker's line.
        for (const auto& t : lignes(s, table, idm, r.champ(QStringLiteral("id_suc")))) {
            const QString devise = pTexte(t.value(QStringLiteral("devise")));
            QMap<QString, double> paye;
            for (const auto& o : paiements)
                if (pTexte(o.value(QStringLiteral("id_user"))) == pTexte(t.value(QStringLiteral("iu")))) {
                    const QString dv = pTexte(o.value(QStringLiteral("devise")));
                    // A payment without a currency counts in the worker's own. For a worker paid
                    // in USD, 50 with no currency, 30 in USD and 10000 in CDF give 80 USD and
                    // 10000 CDF.
                    paye[dv.isEmpty() ? devise : dv] += versDouble(o.value(QStringLiteral("montant")).toVariant());
                }
            // Never two currencies in one line: the worker's own, then one per other currency paid.
            data.append(QJsonObject{{"nom", t.value(QStringLiteral("nom"))}, {"iu", t.value(QStringLiteral("iu"))}, {"devise", devise},
                                    {"salaire", t.value(QStringLiteral("salaire"))}, {"prime", t.value(QStringLiteral("prime"))}, {"avance", paye.take(devise)}});
            // take() above removed the worker's own currency, so only the others remain. Salary
            // and bonus are 0 here because the first line already holds them. A worker with no
            // payment has just that first line, with an advance of 0.
            for (auto it = paye.cbegin(); it != paye.cend(); ++it)
                data.append(QJsonObject{{"nom", t.value(QStringLiteral("nom"))}, {"iu", t.value(QStringLiteral("iu"))}, {"devise", it.key()},
                                        {"salaire", 0}, {"prime", 0}, {"avance", it.value()}});
        }
        return succes({{"data", data}});
    }
    if (action == QLatin1String("delete")) {
        // The row number alone names the worker: look through every merchant's rows.
        for (const auto& l : s.stockage().query(QStringLiteral("SELECT idm FROM sync_lignes WHERE tbl = 'travailleurs' AND rowid = ?"),
                                                 {r.champ(QStringLiteral("id")).toLongLong()})) {
            const QString m = l.value(QStringLiteral("idm")).toString();
            if (auto o = parNumero(s, m, r.champ(QStringLiteral("id")))) {
                // Only the mark changes: the row remains for the exchange with devices and keeps
                // its matricule reserved.
                o->insert(QStringLiteral("status"), QStringLiteral("1"));
                stockerLignes(s, table, m, {*o});
                return succes({{"message", QStringLiteral("Travailleur désactivé")}});
            }
        }
        return Reponse::erreur(QStringLiteral("Travailleur introuvable"));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

Reponse syncTravailleurs(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("travailleurs")).toUtf8());
    // An empty list is accepted and answers a total of 0; only something other than a JSON array
    // is refused.
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste de travailleurs illisible"));
    QList<QJsonObject> l;
    for (const auto& v : d.array()) {
        QJsonObject o = v.toObject();
        // The number a device gives a row is not the number it has in this store, so it must not
        // be kept with the row.
        o.remove(QStringLiteral("id"));
        // A row without a matricule cannot be matched to a worker and is dropped silently; an
        // element that is not an object ends up here too. `total` counts what was kept: three sent
        // with one lacking its key gives 2.
        if (!pTexte(o.value(QStringLiteral("iu"))).isEmpty()) l << o;
    }
    stockerLignes(s, QStringLiteral("travailleurs"), idm, l);
    return succes({{"total", int(l.size())}});
}

Reponse recupererTravailleurs(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("ID utilisateur manquant"));
    // The last argument lets deactivated workers through, unlike the list of apiPersonnel, so that
    // a device can learn that a worker was removed.
    return succes({{"travailleurs", tableauDe(lignes(s, QStringLiteral("travailleurs"), idm, r.champ(QStringLiteral("id_suc")), false))}});
}

// The branch's secret, made once: it signs the day's check-in tokens.
QByteArray secretPointage(ServeurDemo& s, const QString& idm, const QString& idSuc)
{
    auto& db = s.stockage();
    // The table is created on first use, so no other step has to come before the first token.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS secrets_presence (idm TEXT, id_suc TEXT, cle TEXT, PRIMARY KEY (idm, id_suc))"));
    // An existing secret must be returned unchanged: a new one would make the QR code already on
    // display for the day stop working.
    const auto l = db.query(QStringLiteral("SELECT cle FROM secrets_presence WHERE idm = ? AND id_suc = ?"), {idm, idSuc});
    if (!l.isEmpty()) return l.first().value(QStringLiteral("cle")).toString().toLatin1();
    QByteArray octets(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit words from the system's generator; the buffer holds
    // nothing usable before this.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(octets.data()), octets.size() / 4);
    // The 64 hexadecimal characters themselves are the signing key, not the 32 bytes behind them.
    // The row read back above gives the same characters, so the first call and later ones sign
    // alike.
    const QByteArray cle = octets.toHex();
    db.query(QStringLiteral("INSERT INTO secrets_presence VALUES (?, ?, ?)"), {idm, idSuc, QString::fromLatin1(cle)});
    return cle;
}

Horaire horaireServeur(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& jour)
{
    std::optional<QJsonObject> choisi;
    for (const auto& o : lignes(s, QStringLiteral("horaires_service"), idm)) {
        if (pTexte(o.value(QStringLiteral("jour"))) != jour) continue;
        // The first row of that day is kept as a fallback and a row of the asked branch replaces
        // it, in whichever order they come. A branch without hours of its own thus takes those of
        // another row of the merchant.
        if (!choisi || pTexte(o.value(QStringLiteral("id_suc"))) == idSuc) choisi = o;
    }
    // With no row for the day, or a day marked as not worked, the hours stay at their defaults,
    // and the rating functions receive them that way.
    if (!choisi || pTexte(choisi->value(QStringLiteral("actif"))) == QLatin1String("non")) return {};
    return Horaire{pTexte(choisi->value(QStringLiteral("heure_debut"))), pTexte(choisi->value(QStringLiteral("heure_fin"))),
                   pTexte(choisi->value(QStringLiteral("minutes_tolere"))).toInt()};
}

// The outcome of pointer. An empty `note.statut` means that nothing was recorded because that half
// of the day already had its time; `heure` then holds the earlier time, and `message` is the
// sentence for the person.
struct Pointage {
    QString message;
    Note note;
    QString heure;
};

// Records one event as the device does: one live row per worker and day, each half once.
Pointage pointer(ServeurDemo& s, const QString& idm, const QString& idSuc, const QJsonObject& travailleur, const QString& type, const QDate& jour,
                 const QString& heure, const QString& source)
{
    const QString table = QStringLiteral("presences_travailleur"), date = jour.toString(QStringLiteral("yyyy-MM-dd"));
    // Read at each event: the departure is rated by the hours in force when it is recorded, even
    // if the arrival was rated by others.
    const Horaire h = horaireServeur(s, idm, idSuc, jourSemaine(jour));
    std::optional<QJsonObject> ligne;
    // The branch plays no part in the match, so arriving at one branch and leaving from another
    // fills the same row. A deleted row is not seen, so an event after a deletion starts a new
    // one.
    for (const auto& o : lignes(s, table, idm))
        if (pTexte(o.value(QStringLiteral("iu_travailleur"))) == pTexte(travailleur.value(QStringLiteral("iu"))) &&
            pTexte(o.value(QStringLiteral("date_presence"))) == date)
            ligne = o;
    // The planned hours, the source and the branch are copied only when the row is created; the
    // day's second event leaves them as the first one set them.
    QJsonObject o = ligne.value_or(QJsonObject{{"iu_travailleur", travailleur.value(QStringLiteral("iu"))},
                                               {"nom_travailleur", travailleur.value(QStringLiteral("nom"))},
                                               {"telephone", travailleur.value(QStringLiteral("telephone"))},
                                               {"date_presence", date}, {"jour_semaine", jourSemaine(jour)},
                                               {"heure_debut_prevue", h.debut}, {"heure_fin_prevue", h.fin}, {"minutes_tolere", h.tolere},
                                               {"source", source}, {"idm", idm}, {"id_suc", idSuc}, {"status", "0"},
                                               {"iu", QStringLiteral("PTS") + idm + QString::number(zolt::Horloge::msDepuisEpoque()) +
                                                          QString::number(QRandomGenerator::system()->bounded(10000))},
                                               {"etat", "ok"}});
    // The departure is stored under `heure_retour`, the same field name an outing uses for its
    // return.
    const QString cle = type == QLatin1String("depart") ? QStringLiteral("heure_retour") : QStringLiteral("heure_arrivee");
    // A half already filled is never overwritten: this returns before anything is rated or stored.
    // The other half is not required, so a departure may come with no arrival and creates the row
    // by itself.
    if (!pTexte(o.value(cle)).trimmed().isEmpty())
        return {type == QLatin1String("depart") ? QStringLiteral("Départ déjà enregistré à ") + pTexte(o.value(cle)) + QLatin1Char('.')
                                                : QStringLiteral("Arrivée déjà enregistrée à ") + pTexte(o.value(cle)) + QLatin1Char('.'),
                {}, pTexte(o.value(cle))};
    Pointage p;
    if (type == QLatin1String("depart")) {
        p.note = noterDepart(h, heure);
        p.heure = heure;
        o.insert(QStringLiteral("heure_retour"), heure);
        o.insert(QStringLiteral("statut_depart"), p.note.statut);
        o.insert(QStringLiteral("minutes_ecart_depart"), p.note.ecart);
        p.message = QStringLiteral("Départ enregistré à ") + heure + QLatin1Char('.');
    } else {
        p.note = noterArrivee(h, heure);
        // The time counted for an arrival comes from the rating and may differ from the clock, so
        // both are kept: the counted one in `heure_arrivee`, the real one in
        // `heure_arrivee_reelle`. A departure keeps the time given.
        p.heure = p.note.heureComptee;
        o.insert(QStringLiteral("heure_arrivee"), p.note.heureComptee);
        o.insert(QStringLiteral("heure_arrivee_reelle"), heure);
        o.insert(QStringLiteral("statut_arrivee"), p.note.statut);
        o.insert(QStringLiteral("minutes_ecart_arrivee"), p.note.ecart);
        p.message = QStringLiteral("Arrivée enregistrée à ") + p.note.heureComptee + QLatin1Char('.');
    }
    // The whole row is written, with the half filled earlier, since `o` started from the stored
    // row.
    stockerLignes(s, table, idm, {o});
    return p;
}

std::optional<QJsonObject> travailleurPar(ServeurDemo& s, const QString& idm, const QString& champ, const QString& valeur)
{
    // Without this, a blank telephone number would match the first worker who has none. A
    // deactivated worker is not found either, because only live rows are searched.
    if (valeur.trimmed().isEmpty()) return std::nullopt;
    for (const auto& o : lignes(s, QStringLiteral("travailleurs"), idm))
        if (pTexte(o.value(champ)).trimmed() == valeur.trimmed()) return o;
    return std::nullopt;
}

Reponse apiPresence(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm")), idSuc = r.champ(QStringLiteral("id_suc"));
    if (action == QLatin1String("get_horaires")) {
        const QList<QJsonObject> l = lignes(s, QStringLiteral("horaires_service"), idm, idSuc);
        QJsonObject o{{"data", tableauDe(l)}};
        // Repeated beside the list for convenience of reading; any row of a branch will do,
        // because save_horaires writes the same tolerance on all seven.
        if (!l.isEmpty()) o.insert(QStringLiteral("minutes_tolere"), l.first().value(QStringLiteral("minutes_tolere")));
        return succes(o);
    }
    if (action == QLatin1String("save_horaires")) {
        const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("horaires")).toUtf8());
        // The week is saved as a whole, one entry per day, so a shorter or longer list is refused
        // before anything is read from it.
        if (idm.isEmpty() || !d.isArray() || d.array().size() != 7) return Reponse::erreur(QStringLiteral("Horaires incomplets"));
        QList<QJsonObject> l;
        for (const auto& v : d.array()) {
            QJsonObject o = v.toObject();
            const QString jour = pTexte(o.value(QStringLiteral("jour")));
            // Returning here leaves the saved week untouched, since the rows are stored together
            // only after the loop.
            if (!joursSemaine().contains(jour)) return Reponse::erreur(QStringLiteral("Jour inconnu : ") + jour);
            // This field and those below replace whatever the entry carried, so it cannot name
            // another merchant or branch. A tolerance that is not a number becomes 0.
            o.insert(QStringLiteral("minutes_tolere"), r.champ(QStringLiteral("minutes_tolere")).toInt());
            o.insert(QStringLiteral("idm"), idm);
            o.insert(QStringLiteral("id_suc"), idSuc);
            o.insert(QStringLiteral("status"), QStringLiteral("0"));
            // The key depends only on merchant, branch and day: merchant 7 and branch 2 give
            // "HS7_2_" and the day. Saving the week again therefore produces the same seven keys.
            o.insert(QStringLiteral("iu"), QStringLiteral("HS") + idm + QLatin1Char('_') + idSuc + QLatin1Char('_') + jour);
            l << o;
        }
        stockerLignes(s, QStringLiteral("horaires_service"), idm, l);
        return succes({{"message", QStringLiteral("Horaires enregistrés")}});
    }
    if (action == QLatin1String("jeton_presence"))
        return succes({{"jeton", jetonDuJour(s, idm, idSuc, QDate::fromString(r.champ(QStringLiteral("date")), QStringLiteral("yyyy-MM-dd")))}});
    if (action == QLatin1String("get_travailleurs")) {
        QJsonArray data;
        for (const auto& o : lignes(s, QStringLiteral("travailleurs"), idm, idSuc)) data.append(o);
        return succes({{"data", data}});
    }
    if (action == QLatin1String("add_presence_manuelle") || action == QLatin1String("scan_checkin_presence")) {
        const bool scan = action == QLatin1String("scan_checkin_presence");
        const QString iu = scan ? r.champ(QStringLiteral("matricule")) : r.champ(QStringLiteral("iu_travailleur"));
        std::optional<QJsonObject> t = travailleurPar(s, idm, QStringLiteral("iu"), iu);
        if (!t && scan) return Reponse::erreur(QStringLiteral("Travailleur introuvable pour ce code"));
        // A manual entry may name someone who is not in the register: the name and telephone
        // posted are used instead. A scan has no such fallback, as the code must lead to a known
        // worker.
        if (!t) t = QJsonObject{{"iu", iu}, {"nom", r.champ(QStringLiteral("nom_travailleur"))}, {"telephone", r.champ(QStringLiteral("telephone"))}};
        const QString type = r.champ(QStringLiteral("type"));
        // Needed because pointer takes whatever is not "depart" as an arrival.
        if (type != QLatin1String("arrivee") && type != QLatin1String("depart")) return Reponse::erreur(QStringLiteral("Type de pointage inconnu"));
        const QDate jour = QDate::fromString(r.champ(QStringLiteral("date_presence")), QStringLiteral("yyyy-MM-dd"));
        if (!jour.isValid() || !hm2min(r.champ(QStringLiteral("heure")))) return Reponse::erreur(QStringLiteral("Date ou heure invalide"));
        const Pointage p = pointer(s, idm, idSuc, *t, type, jour, r.champ(QStringLiteral("heure")), scan ? QStringLiteral("qr_app") : QStringLiteral("manuel"));
        // An empty status is pointer's sign that this half was already recorded; its message gives
        // the earlier time.
        if (p.note.statut.isEmpty()) return Reponse::erreur(p.message);
        if (scan)
            return succes({{"nom", t->value(QStringLiteral("nom"))}, {"heure", p.heure}, {"statut", p.note.statut}, {"ecart", p.note.ecart}});
        return succes({{"heure", p.heure}});
    }
    if (action == QLatin1String("get_presences_travailleur") || (action == QLatin1String("sync_import"))) {
        // Unlike the parking's periods, an empty end date is no open bound: every dated row
        // compares greater than it and is left out.
        const QString debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
        QJsonArray data;
        // The list shows live rows; the import takes deleted ones too, so that a deletion travels.
        const bool vivantes = action == QLatin1String("get_presences_travailleur");
        for (const auto& o : lignes(s, QStringLiteral("presences_travailleur"), idm, idSuc, vivantes)) {
            const QString d = pTexte(o.value(QStringLiteral("date_presence")));
            if (d >= debut && d <= fin) data.append(o);
        }
        return succes({{"data", data}});
    }
    if (action == QLatin1String("delete_presence")) {
        // Only live rows are searched, so deleting the same presence twice answers the error the
        // second time.
        for (auto o : lignes(s, QStringLiteral("presences_travailleur"), idm))
            if (pTexte(o.value(QStringLiteral("iu"))) == r.champ(QStringLiteral("iu"))) {
                o.insert(QStringLiteral("status"), QStringLiteral("1"));
                stockerLignes(s, QStringLiteral("presences_travailleur"), idm, {o});
                return succes();
            }
        return Reponse::erreur(QStringLiteral("Présence introuvable"));
    }
    if (action == QLatin1String("sync_export")) {
        const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("rows")).toUtf8());
        if (!d.isArray()) return Reponse::erreur(QStringLiteral("Lignes illisibles"));
        QList<QJsonObject> l;
        // Rows go in as the device sent them, their status included, so a deletion made on the
        // device arrives as well. Those without a key are left out and not counted.
        for (const auto& v : d.array())
            if (!pTexte(v.toObject().value(QStringLiteral("iu"))).isEmpty()) l << v.toObject();
        stockerLignes(s, r.champ(QStringLiteral("table")), idm, l);
        return succes({{"total", int(l.size())}});
    }
    if (action == QLatin1String("get_sorties_travailleur")) {
        const QString debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
        QList<QJsonObject> l;
        for (const auto& o : lignes(s, QStringLiteral("sorties_travailleur"), idm, idSuc)) {
            const QString d = pTexte(o.value(QStringLiteral("date_sortie")));
            if (d >= debut && d <= fin) l << o;
        }
        // Latest first. Date and time are joined into one text, which sorts by time as long as
        // both are written with fixed widths, year first.
        std::sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return pTexte(a.value(QStringLiteral("date_sortie"))) + pTexte(a.value(QStringLiteral("heure_sortie"))) >
                   pTexte(b.value(QStringLiteral("date_sortie"))) + pTexte(b.value(QStringLiteral("heure_sortie")));
        });
        return succes({{"data", tableauDe(l)}});
    }
    if (action == QLatin1String("get_motifs")) {
        QStringList motifs;
        // Reads deleted outings and every branch too: a reason once typed remains a suggestion for
        // the whole merchant.
        for (const auto& o : lignesStockees(s, QStringLiteral("sorties_travailleur"), idm)) {
            const QString m = pTexte(o.value(QStringLiteral("motif")));
            if (!m.isEmpty() && !motifs.contains(m)) motifs << m;
        }
        motifs.sort();
        return succes({{"data", QJsonArray::fromStringList(motifs)}});
    }
    if (action == QLatin1String("add_sortie_manuelle")) {
        if (idm.isEmpty() || r.champ(QStringLiteral("iu_travailleur")).isEmpty()) return Reponse::erreur(QStringLiteral("Travailleur manquant"));
        if (r.champ(QStringLiteral("motif")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Motif manquant"));
        // The return time decides the state: without one the outing stays open as "sortie" until
        // cloturer_sortie, with one it is stored as "complet" straight away.
        const QString retour = r.champ(QStringLiteral("heure_retour"));
        QJsonObject o{{"iu_travailleur", r.champ(QStringLiteral("iu_travailleur"))}, {"nom_travailleur", r.champ(QStringLiteral("nom_travailleur"))},
                      {"telephone", r.champ(QStringLiteral("telephone"))}, {"date_sortie", r.champ(QStringLiteral("date_sortie"))},
                      {"motif", r.champ(QStringLiteral("motif")).trimmed()}, {"heure_sortie", r.champ(QStringLiteral("heure_sortie"))}, {"heure_retour", retour},
                      {"source", "manuel"}, {"statut", retour.isEmpty() ? "sortie" : "complet"}, {"idm", idm}, {"id_suc", idSuc}, {"status", "0"},
                      {"iu", QStringLiteral("STS") + idm + QString::number(zolt::Horloge::msDepuisEpoque()) +
                                 QString::number(QRandomGenerator::system()->bounded(10000))},
                      {"etat", "ok"}};
        stockerLignes(s, QStringLiteral("sorties_travailleur"), idm, {o});
        return succes();
    }
    if (action == QLatin1String("cloturer_sortie") || action == QLatin1String("delete_sortie")) {
        // Both actions look among live outings only, so one that was deleted can be neither closed
        // nor deleted again.
        for (auto o : lignes(s, QStringLiteral("sorties_travailleur"), idm))
            if (pTexte(o.value(QStringLiteral("iu"))) == r.champ(QStringLiteral("iu"))) {
                if (action == QLatin1String("delete_sortie")) {
                    o.insert(QStringLiteral("status"), QStringLiteral("1"));
                } else {
                    o.insert(QStringLiteral("heure_retour"), r.champ(QStringLiteral("heure_retour")));
                    // Changes together with the return time, to keep the state that
                    // add_sortie_manuelle gives an outing with a known return.
                    o.insert(QStringLiteral("statut"), QStringLiteral("complet"));
                }
                stockerLignes(s, QStringLiteral("sorties_travailleur"), idm, {o});
                return succes();
            }
        return Reponse::erreur(QStringLiteral("Sortie introuvable"));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

// The text is escaped because it can hold a worker's name: a "<" in it must show as a character
// and not open a tag.
Reponse pagePresence(const QString& message, int statut = 200)
{
    return Reponse::brut(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Pointage</title></head><body><p>%1</p></body></html>")
                             .arg(message.toHtmlEscaped())
                             .toUtf8(),
                         "text/html; charset=utf-8", statut);
}

// The page the day's QR code opens: a GET shows the form, a POST of a telephone number and of
// the event records it for the worker of that number, on that day only and with that day's token.
Reponse presenceCheckin(const Requete& r, ServeurDemo& s)
{
    // The link's own values are read from the address, on the POST as well: the form names no
    // target, so the browser sends it back to the same address with the query intact. The typed
    // fields come through r.champ.
    const auto champ = [&](const char* nom) { return r.query.queryItemValue(QString::fromLatin1(nom), QUrl::FullyDecoded); };
    const QString idm = champ("idm"), suc = champ("suc"), date = champ("date"), jeton = champ("jeton");
    const QDate jour = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    const QDate aujourdhui = zolt::Horloge::maintenant().date();
    if (idm.isEmpty() || !jour.isValid()) return pagePresence(QStringLiteral("Lien de pointage invalide."), 400);
    // Compared with the server's date, so the telephone's clock has no say. A link for tomorrow is
    // refused like one for yesterday.
    if (jour != aujourdhui) return pagePresence(QStringLiteral("QR expiré : scannez le QR du jour."), 403);
    // The token is computed again from the link's merchant, branch and date, so changing one of
    // them in the address makes the two differ.
    const QByteArray attendu = jetonDuJour(s, idm, suc, jour).toLatin1(), recu = jeton.toLatin1();
    unsigned char difference = attendu.size() == recu.size() ? 0 : 1;
    // Gathers the differences of all characters instead of stopping at the first, so the time
    // taken does not show where they begin. The length counts as a difference from the start, and
    // the loop stays within the shorter text.
    for (int i = 0; i < qMin(attendu.size(), recu.size()); ++i) difference |= static_cast<unsigned char>(attendu.at(i) ^ recu.at(i));
    if (difference) return pagePresence(QStringLiteral("Lien de pointage invalide."), 403);
    // The form is shown only once the link has passed the checks above, and the POST goes through
    // the same checks again.
    if (r.methode != QLatin1String("POST"))
        return Reponse::brut(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Pointage</title></head><body><form method=\"post\">"
                                            "<label><input type=\"radio\" name=\"type\" value=\"arrivee\" checked> Arrivée</label>"
                                            "<label><input type=\"radio\" name=\"type\" value=\"depart\"> Départ</label>"
                                            "<label>Numéro de téléphone <input name=\"telephone\"></label><button>Valider</button></form></body></html>")
                                 .toUtf8(),
                             "text/html; charset=utf-8");
    // The number must match the stored one exactly, apart from spaces at either end: the same
    // number with and without a country prefix counts as two.
    const auto t = travailleurPar(s, idm, QStringLiteral("telephone"), r.champ(QStringLiteral("telephone")));
    // A branch's code serves only the workers of that branch; a link with an empty branch serves
    // the whole merchant. Both refusals give the same message.
    if (!t || (!suc.isEmpty() && pTexte(t->value(QStringLiteral("id_suc"))) != suc)) return pagePresence(QStringLiteral("Numéro inconnu."), 404);
    const QString type = r.champ(QStringLiteral("type")) == QLatin1String("depart") ? QStringLiteral("depart") : QStringLiteral("arrivee");
    // The time is the server's at the moment of the POST; the form has no field for it.
    const Pointage p = pointer(s, idm, suc, *t, type, jour, zolt::Horloge::maintenant().toString(QStringLiteral("HH:mm")), QStringLiteral("qr_web"));
    // A half already recorded also ends here, as a normal page that tells the earlier time.
    return pagePresence(pTexte(t->value(QStringLiteral("nom"))) + QStringLiteral(" : ") + p.message);
}

Inscription inscriptionPersonnel([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_personnel.php"), apiPersonnel);
    s.route(QStringLiteral("/zolt/mob/sync_travailleurs.php"), syncTravailleurs);
    s.route(QStringLiteral("/zolt/mob/recuperer_travailleurs.php"), recupererTravailleurs);
    s.route(QStringLiteral("/zolt/mob/api_presence_travailleur.php"), apiPresence);
    s.route(QStringLiteral("/zolt/mob/presence_checkin.php"), presenceCheckin);
});
}

QString jetonDuJour(ServeurDemo& s, const QString& idm, const QString& idSuc, const QDate& jour)
{
    // The separators keep the fields apart: without them merchant 1 with branch 23 and merchant 12
    // with branch 3 would sign the same text. The date makes each day's token different.
    const QByteArray message = (idm + QLatin1Char('|') + idSuc + QLatin1Char('|') + jour.toString(QStringLiteral("yyyy-MM-dd"))).toUtf8();
    // The signature's 32 bytes give 43 characters, cut to 22, which is 132 bits. This alphabet has
    // no character that an address would need to escape. The same merchant, branch and day give
    // the same token each time, which is what lets presenceCheckin compare.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, secretPointage(s, idm, idSuc), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                   .left(22));
}
}
