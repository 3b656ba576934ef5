/*
 * Shows one day's check-ins and adds new ones, from a manual sheet or a scanned code. Both ways
 * end in pointer(), which checks the person in and, if today is the day shown, awaits charger();
 * that replaces _presences, and afficher() redraws from it. The constructor only draws the empty
 * panel, so rows appear after a call to charger(). The coroutines hold a QPointer to the panel and
 * test it after a wait before using members again, since the panel may be destroyed meanwhile.
 */
#include "salle_sport/panneau_presences.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "historique/scanner_screen.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "synchronisation/choix_date.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champPointage(const QVariantMap& m, const QString& cle) { return m.value(cle).toString(); }
QString champPointage(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }
}

// personnes is a function, not a list: it is called after each scan and at each opening of the
// sheet, so both work on what it returns at that moment.
PanneauPresences::PanneauPresences(ConfigPresences config, salle::ContexteSalle c, std::function<QVariantList()> personnes, QWidget* ecran)
    : QWidget(ecran), _config(std::move(config)), _c(std::move(c)), _personnes(std::move(personnes)), _ecran(ecran)
{
    _jour = Horloge::maintenant().date();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* barreJour = new QHBoxLayout;
    _boutonJour = new QPushButton(this);
    _boutonJour->setObjectName(QStringLiteral("jourChoisi"));
    _boutonJour->setFlat(true);
    poserIcone(_boutonJour, QStringLiteral("calendar_today"));
    connect(_boutonJour, &QPushButton::clicked, this, &PanneauPresences::choisirJour);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("comptePresences"));
    auto* actualiser = new QToolButton(this);
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, &PanneauPresences::charger);
    barreJour->addWidget(_boutonJour);
    barreJour->addStretch();
    barreJour->addWidget(_compte);
    barreJour->addWidget(actualiser);
    v->addLayout(barreJour);
    _cadre = salle::cadreListe(this, v, 820, QStringLiteral("videPresences"), QStringLiteral("listePresences"));
    afficher();
}

void PanneauPresences::dire(const QString& m, const QColor& couleur)
{
    // A coroutine can end long after it was started, so the message is shown only if
    // ecranToujoursAffiche still accepts the screen.
    if (ecranToujoursAffiche(_ecran)) BarreMessage::afficher(_ecran, m, couleur);
}

void PanneauPresences::afficher()
{
    _boutonJour->setText(_jour.toString(QStringLiteral("yyyy-MM-dd")));
    _boutonJour->setAccessibleDescription(QStringLiteral("Jour"));
    _compte->setText(QString::number(_presences.size()) + QStringLiteral(" présence(s)"));
    if (!_cadre.montrer(_chargement, _presences.isEmpty(), _config.videJour)) return;
    // The builders below capture copies and not this, so they keep the same rows even if they run
    // after _presences has been replaced.
    const QVariantList lignes = _presences;
    const QString colonneNom = _config.table.colonneNom, parDefaut = _config.nomParDefaut;
    const auto nom = [colonneNom, parDefaut](const QVariantMap& p) {
        const QString n = champPointage(p, colonneNom);
        return n.isEmpty() ? parDefaut : n;
    };
    _cadre.liste->remplir(
        int(lignes.size()),
        [lignes, nom](int i, QWidget* parent) -> QWidget* {
            const QVariantMap p = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("cartePresence"));
            carte->setAccessibleName(nom(p));
            auto* h = new QHBoxLayout(carte);
            h->addWidget(new QLabel(htmlIcone(QStringLiteral("check_circle"), 20), carte));
            auto* v = new QVBoxLayout;
            auto* t = new QLabel(nom(p), carte);
            QFont f = t->font();
            f.setBold(true);
            t->setFont(f);
            v->addWidget(t);
            v->addWidget(new QLabel(salle::libelleSource(champPointage(p, "source")), carte));
            h->addLayout(v, 1);
            h->addWidget(new QLabel(champPointage(p, "heure"), carte));
            return carte;
        },
        {parDefaut, QStringLiteral("Heure"), QStringLiteral("Jour"), QStringLiteral("Source")},
        [lignes, nom](int i, QWidget* parent) {
            const QVariantMap p = lignes.at(i).toMap();
            // The cells must keep the order of the four headers: name, hour, weekday, source.
            return QList<QWidget*>{new QLabel(nom(p), parent), new QLabel(champPointage(p, "heure"), parent),
                                   new QLabel(champPointage(p, "jour_semaine"), parent),
                                   new QLabel(salle::libelleSource(champPointage(p, "source")), parent)};
        });
}

QCoro::Task<> PanneauPresences::charger()
{
    QPointer<PanneauPresences> moi(this);
    // _enCours is a count and not a flag because scanner() awaits pointer(), which may await
    // charger(): three tasks can then be open at once.
    salle::TacheEnCours o(this, &_enCours);
    _chargement = true;
    afficher();
    // Copies in the coroutine's frame stay valid during the wait even if the panel is destroyed.
    const salle::ContexteSalle c = _c;
    const salle::TablePointage t = _config.table;
    const QDate jour = _jour;
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await salle::chargerPointages(c, t, jour, jour);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les présences n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    // Only a load without error replaces the rows. After a failure the earlier ones stay and a red
    // message says why.
    if (erreur.isEmpty()) _presences = lignes;
    else dire(erreur, BarreMessage::rouge());
    afficher();
}

// personne and source are taken by value: the sheet's click handler starts this coroutine and
// returns without waiting, which ends its own copies.
QCoro::Task<> PanneauPresences::pointer(QVariantMap personne, QString source)
{
    QPointer<PanneauPresences> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    const QString nom = champPointage(personne, "nom");
    const salle::ContexteSalle c = _c;
    const salle::TablePointage t = _config.table;
    QString erreur;
    bool nouveau = false;
    try {
        nouveau = co_await salle::pointer(c, t, personne, source);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La présence n'a pas été enregistrée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // Errors are tested first: nouveau is also false after an exception and would otherwise be
    // reported as a check-in already made.
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    if (!nouveau) {
        dire(nom + QStringLiteral(" a déjà pointé aujourd'hui."), BarreMessage::orange());
        co_return;
    }
    dire(QStringLiteral("Présence enregistrée : ") + nom + QStringLiteral(" ✔"), BarreMessage::vert());
    // The new check-in belongs to today, so a view of another day has nothing to reload.
    if (_jour == Horloge::maintenant().date()) co_await charger();
}

QCoro::Task<> PanneauPresences::scanner()
{
    QPointer<PanneauPresences> moi(this);
    salle::TacheEnCours o(this, &_enCours);
    const std::optional<QString> texte = co_await ScannerScreen::scanner(_ecran);
    // Empty text is refused like a cancelled scan. champPointage gives an empty string for a
    // missing field, so it would match the first person without a token.
    if (!moi || !texte || texte->isEmpty()) co_return;
    // A token first, then a key: a token never hides behind another person's key.
    const QVariantList personnes = _personnes();
    std::optional<QVariantMap> trouve;
    // The outer loop runs over the keys, so the whole list is tried by token before iu. If the
    // text is A1 and one person has iu A1 while another, later in the list, has qr_token A1, the
    // second is found.
    for (const char* cle : {"qr_token", "iu"}) {
        for (const QVariant& v : personnes)
            if (champPointage(v.toMap(), cle) == *texte) {
                trouve = v.toMap();
                break;
            }
        // The inner break leaves only the loop over people; this one keeps the iu pass from
        // replacing a token match.
        if (trouve) break;
    }
    if (!trouve) {
        dire(_config.aucunQr, BarreMessage::orange());
        co_return;
    }
    const QString source = _config.sourceScan;
    co_await pointer(*trouve, source);
}

QCoro::Task<> PanneauPresences::choisirJour()
{
    QPointer<PanneauPresences> moi(this);
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const QString aide;
    const QDate premier(2020, 1, 1), dernier(2100, 1, 1), jour = _jour;
    const std::optional<QDate> d = co_await choisirDate(_ecran, aide, jour, premier, dernier);
    if (!moi || !d) co_return;
    // Set before charger(), which reads _jour to choose what to load.
    _jour = *d;
    co_await charger();
}

QVariantList PanneauPresences::filtrer(const QVariantList& personnes, const QString& requete)
{
    // The match may fall anywhere in the name or number: AL typed with spaces around it becomes al
    // and finds Salma. Spaces inside the query are kept, so 099 1 does not find 0991.
    const QString q = requete.trimmed().toLower();
    if (q.isEmpty()) return personnes;
    QVariantList l;
    for (const QVariant& v : personnes) {
        const QVariantMap m = v.toMap();
        if (champPointage(m, "nom").toLower().contains(q) || champPointage(m, "telephone").toLower().contains(q)) l << v;
    }
    return l;
}

FeuilleBas* PanneauPresences::pointageManuel()
{
    auto* f = new FeuilleBas(_ecran, 0.7, QStringLiteral("feuillePointage"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* t = new QLabel(_config.titreFeuille, f->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    v->addWidget(t);
    auto* recherche = new QLineEdit(f->panneau());
    recherche->setObjectName(QStringLiteral("recherchePointage"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    v->addWidget(recherche);
    auto* liste = new QListWidget(f->panneau());
    liste->setObjectName(QStringLiteral("listePointage"));
    liste->setAccessibleName(_config.titreFeuille);
    v->addWidget(liste, 1);
    auto* vide = new QLabel(_config.videFeuille, f->panneau());
    vide->setObjectName(QStringLiteral("aucunePersonne"));
    v->addWidget(vide);
    const QVariantList personnes = _personnes();
    const auto sousTitre = _config.sousTitre;
    // Does not capture this: the sheet is built on _ecran and may outlive the panel. Typing
    // filters the people read at opening.
    const auto remplir = [liste, vide, personnes, sousTitre](const QString& q) {
        liste->clear();
        const QVariantList l = filtrer(personnes, q);
        for (const QVariant& m : l) {
            const QVariantMap a = m.toMap();
            const QString nom = champPointage(a, "nom");
            const QString initiale = nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper();
            // sousTitre must be set in the configuration, since calling an empty std::function
            // throws. The three-argument arg() fills its places in one pass, so a %1 inside a name
            // stays as text. Giving the list as parent adds the item to it.
            auto* it = new QListWidgetItem(QStringLiteral("(%1)  %2 — %3").arg(initiale, nom, sousTitre(a)), liste);
            it->setData(Qt::UserRole, a);
            it->setData(Qt::AccessibleTextRole, nom);
        }
        vide->setVisible(l.isEmpty());
        liste->setVisible(!l.isEmpty());
    };
    // textChanged fires only on a change, so the first fill is made by hand.
    remplir({});
    connect(recherche, &QLineEdit::textChanged, liste, remplir);
    QPointer<PanneauPresences> moi(this);
    connect(liste, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* it) {
        // The record is copied out before the sheet closes, as closing may destroy the item that
        // holds it.
        const QVariantMap a = it->data(Qt::UserRole).toMap();
        f->fermer();
        if (moi) moi->pointer(a, QStringLiteral("manuel"));
    });
    f->ouvrir();
    return f;
}
}
