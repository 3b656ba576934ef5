/*
 * Builds the subscriber register on top of EcranParking. The base reads two lists and hands them
 * to _recevoir, and afficher turns the subscribers into cards or table rows whose buttons and
 * menus lead to _openForm or _confirmDelete. The form gathers its fields into an OperationParking
 * that outlives a failed press; _enregistrer has the base write it, offers a receipt when a
 * payment was cashed, closes the sheet and reloads. Because saving is a coroutine, the screen or
 * the sheet may be destroyed while it waits, so both are followed through QPointer.
 */
#include "parking/parking_abonnes.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "parking/parking_pdf.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <tuple>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// These words are both shown and stored as type_vehicule. _openForm also tests stored values
// against this list, so rewording an entry makes existing rows with the old word open as "Autre".
const QStringList paVehicules{QStringLiteral("Moto"), QStringLiteral("Voiture"), QStringLiteral("Camion"), QStringLiteral("Bus"), QStringLiteral("Autre")};
// One format serves for display, reading and storage, so a date written by the form reads back
// unchanged.
const QString paFormatDate = QStringLiteral("yyyy-MM-dd");

QString paOuTiret(const QVariant& v)
{
    const QString t = texteParking(v);
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// The label doubles as object name and accessible name, punctuation and trailing space included:
// the start field is found as "Début: ", not "Début". A date outside the range set here is brought
// to the nearest bound.
QDateEdit* paDate(QWidget* parent, QHBoxLayout* ligne, const QString& libelle, const QDate& valeur)
{
    auto* etiquette = new QLabel(libelle, parent);
    auto* d = new QDateEdit(valeur, parent);
    d->setObjectName(libelle);
    d->setAccessibleName(libelle);
    d->setDisplayFormat(paFormatDate);
    d->setCalendarPopup(true);
    d->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    etiquette->setBuddy(d);
    ligne->addWidget(etiquette);
    ligne->addWidget(d, 1);
    return d;
}
}

// The whole text must match the format: "2024-05-01" is read, while an empty value or "2024-05-01
// 10:00" gives nullopt, which lets the caller choose its own default.
std::optional<QDate> ParkingAbonnesScreen::_parseDate(const QVariant& v)
{
    const QDate d = QDate::fromString(texteParking(v), paFormatDate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Takes the first of next month, then adds the day less one. 15 December 2024 gives 1 January 2025
// plus 14 days, 15 January; 31 March gives 1 April plus 30 days, 1 May.
QDate ParkingAbonnesScreen::finParDefaut(const QDate& a)
{
    // Day overflow as a calendar with lenient months counts it: 31 January gives 3 March.
    const QDate premier(a.year() + (a.month() == 12 ? 1 : 0), a.month() == 12 ? 1 : a.month() + 1, 1);
    return premier.addDays(a.day() - 1);
}

ParkingAbonnesScreen::ParkingAbonnesScreen(QWidget* parent) : EcranParking(QStringLiteral("ParkingAbonnesScreen"), QStringLiteral("Abonnés"), parent)
{
    // Page order matters because afficher selects by index: 0 is loading, 1 the empty message, 2
    // the list. A page inserted before these shifts the numbers used there.
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucun abonné enregistré"), _pile);
    vide->setObjectName(QStringLiteral("aucunAbonne"));
    vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(vide);
    _liste = new ListeAdaptative(820, QStringLiteral("listeAbonnes"), _pile);
    _liste->setAppretTable([](QWidget* table) { table->setMinimumWidth(900); });
    _liste->setMargeBas(80);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);
    connect(ajouterFlottant(QStringLiteral("Abonné"), QStringLiteral("person_add"), QStringLiteral("ajouterAbonne")), &QPushButton::clicked, this,
            [this] { _openForm(); });
    // Stays last: a QCoro task starts running as soon as it is called, so the pages and the list
    // must exist before loading can reach afficher. The task is not awaited; it carries on by
    // itself after the constructor returns.
    _init();
}

void ParkingAbonnesScreen::_recevoir(const QList<QList<QVariantMap>>& lues)
{
    // Positions follow the order given by _aLire, subscribers then tariffs; changing one means
    // changing the other. value() yields an empty list when a position is absent, instead of
    // reading out of bounds.
    _abonnes = lues.value(0);
    _tarifs = lues.value(1);
}

// Falls back to the full tariff list when none has the mode "abonnement", so the form still has
// something to offer. With one such tariff among five, that one alone is returned.
QList<QVariantMap> ParkingAbonnesScreen::_tarifsAbonnement() const
{
    QList<QVariantMap> l;
    for (const auto& t : _tarifs)
        if (texteParking(t.value(QStringLiteral("mode"))) == QLatin1String("abonnement")) l << t;
    return l.isEmpty() ? _tarifs : l;
}

QWidget* ParkingAbonnesScreen::_validiteChip(const QVariantMap& abonne, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("validite"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    // The verdict comes from the service, not from the end date shown below it, so the pill and
    // the rest of the parking code share one rule. A row without date_fin gets the pill alone.
    const bool valide = ParkingService::abonneValide(abonne);
    auto* pilule = new QLabel(valide ? QStringLiteral("Actif") : QStringLiteral("Expiré"), w);
    pilule->setObjectName(QStringLiteral("pilule"));
    pilule->setStyleSheet(valide ? QStringLiteral("background:#DCFCE7;color:#15803D;border-radius:9px;padding:2px 10px;font-weight:bold;")
                                 : QStringLiteral("background:#FEE2E2;color:#B91C1C;border-radius:9px;padding:2px 10px;font-weight:bold;"));
    l->addWidget(pilule, 0, Qt::AlignLeft);
    const QString fin = texteParking(abonne.value(QStringLiteral("date_fin")));
    if (!fin.isEmpty()) {
        auto* au = new QLabel(QStringLiteral("au ") + fin, w);
        au->setObjectName(QStringLiteral("finAbonnement"));
        au->setStyleSheet(QStringLiteral("color:#6B7280;font-size:11px;"));
        l->addWidget(au);
    }
    return w;
}

ActionsLigne ParkingAbonnesScreen::_actionsMenu(const QVariantMap& a)
{
    // Each lambda holds its own copy of the row, so an action still has its data after a reload
    // has replaced _abonnes.
    return {{QStringLiteral("Modifier"), [this, a] { _openForm(a); }}, {QStringLiteral("Supprimer"), [this, a] { _confirmDelete(a); }}};
}

QWidget* ParkingAbonnesScreen::_actions(const QVariantMap& a, QWidget* parent)
{
    return _actionsLigne(parent, texteParking(a.value(QStringLiteral("nom"))), [this, a] { _openForm(a); }, [this, a] { _confirmDelete(a); });
}

void ParkingAbonnesScreen::afficher()
{
    if (_abonnes.isEmpty()) {
        _pile->setCurrentIndex(1);
        return;
    }
    // Both builders look rows up in _abonnes by index, so the count must come from that same list.
    // The first makes one card per subscriber, the second one widget per column.
    _liste->remplir(
        int(_abonnes.size()),
        [this](int i, QWidget* parent) -> QWidget* {
            const QVariantMap a = _abonnes.at(i);
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteAbonne"));
            carte->setStyleSheet(QStringLiteral("#carteAbonne{border:1px solid #E2E8F0;border-radius:10px;background:white;}"));
            auto* l = new QHBoxLayout(carte);
            auto* rond = etiquetteIcone(QStringLiteral("badge"), 24, QColor(0x0E, 0xA5, 0xE9), carte);
            // A fixed 40 by 40 square with a radius of 20, half its side, draws as a circle;
            // change the size and the radius together.
            rond->setFixedSize(40, 40);
            rond->setAlignment(Qt::AlignCenter);
            rond->setStyleSheet(QStringLiteral("background:#E0F2FE;border-radius:20px;"));
            l->addWidget(rond);
            auto* textes = new QVBoxLayout;
            auto* nom = new QLabel(texteParking(a.value(QStringLiteral("nom"))), carte);
            nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
            textes->addWidget(nom);
            textes->addWidget(new QLabel(texteParking(a.value(QStringLiteral("type_vehicule"))) + QStringLiteral(" • ") + paOuTiret(a.value(QStringLiteral("plaque"))), carte));
            const QString tel = texteParking(a.value(QStringLiteral("telephone")));
            if (!tel.isEmpty()) textes->addWidget(new QLabel(QStringLiteral("Tél: ") + tel, carte));
            textes->addWidget(new QLabel(QStringLiteral("Badge: ") + paOuTiret(a.value(QStringLiteral("badge"))), carte));
            l->addLayout(textes, 1);
            l->addWidget(_validiteChip(a, carte));
            l->addWidget(_actions(a, carte));
            menuLigne({carte}, _actionsMenu(a));
            return carte;
        },
        {QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Plaque"), QStringLiteral("Véhicule"), QStringLiteral("Validité"),
         QStringLiteral("Badge"), QStringLiteral("Actions")},
        [this](int i, QWidget* parent) -> QList<QWidget*> {
            const QVariantMap a = _abonnes.at(i);
            auto* nom = new QLabel(texteParking(a.value(QStringLiteral("nom"))), parent);
            nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
            auto* badge = new QLabel(paOuTiret(a.value(QStringLiteral("badge"))), parent);
            badge->setStyleSheet(QStringLiteral("font-size:11px;"));
            // The cells follow the order of the column titles above: name, phone, plate, vehicle,
            // validity, badge, actions. Adding or moving one means doing the same to the titles.
            return menuLigne({nom,
                    new QLabel(paOuTiret(a.value(QStringLiteral("telephone"))), parent),
                    new QLabel(paOuTiret(a.value(QStringLiteral("plaque"))), parent),
                    new QLabel(paOuTiret(a.value(QStringLiteral("type_vehicule"))), parent),
                    _validiteChip(a, parent),
                    badge,
                    _actions(a, parent)},
                             _actionsMenu(a));
        });
    _pile->setCurrentIndex(2);
}

// An empty map opens a blank form for a new subscriber; anything else is an edit. The mode is
// fixed here and decides the title, the badge display, the key kept and whether a payment is
// cashed.
FeuilleBas* ParkingAbonnesScreen::_openForm(const QVariantMap& abonne)
{
    const bool edition = !abonne.isEmpty();
    auto* f = new FeuilleBas(this, 0.92, QStringLiteral("FeuilleAbonne"));
    QVBoxLayout* c = formulaire(f, edition ? QStringLiteral("Modifier l'abonné") : QStringLiteral("Nouvel abonné"));
    QWidget* p = f->panneau();
    auto* nom = champParking(p, c, QStringLiteral("Nom *"));
    auto* tel = champParking(p, c, QStringLiteral("Téléphone"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* plaque = champParking(p, c, QStringLiteral("Plaque"));
    // textEdited fires for typing but not for setText, so rewriting the text here does not call
    // the handler again. setText sends the cursor to the end, hence its position is put back,
    // which lets a letter be inserted mid-plate.
    connect(plaque, &QLineEdit::textEdited, plaque, [plaque](const QString& s) {
        const int pos = plaque->cursorPosition();
        plaque->setText(s.toUpper());
        plaque->setCursorPosition(pos);
    });
    auto* vehicule = choixParking(p, c, QStringLiteral("Type de véhicule"), paVehicules);
    QStringList libelles, ids;
    // libelles, ids and offerts are filled in step, so an index in the combo box is also the index
    // of its tariff; the change handler below relies on it. A price of 15000 in XOF with no label
    // reads "Tarif — 15000 XOF".
    const QList<QVariantMap> offerts = _tarifsAbonnement();
    for (const auto& t : offerts) {
        const QString lib = texteParking(t.value(QStringLiteral("libelle")));
        libelles << (lib.isEmpty() ? QStringLiteral("Tarif") : lib) + QStringLiteral(" — ") +
                        QString::number(ParkingService::_d(t.value(QStringLiteral("prix"))), 'f', 0) + QLatin1Char(' ') +
                        texteParking(t.value(QStringLiteral("devise")));
        ids << texteParking(t.value(QStringLiteral("id")));
    }
    auto* tarif = choixParking(p, c, QStringLiteral("Tarif d'abonnement"), libelles, ids);
    // Starts with no tariff selected. Otherwise the first entry would already be current, and
    // picking it would emit no change and leave the amount unfilled.
    tarif->setCurrentIndex(-1);
    const QDate auj = Horloge::maintenant().date();
    auto* ligneDates = new QHBoxLayout;
    // Missing or unreadable dates default separately: start to today, end to one month from today
    // whatever the start says. A new form opened on 10 May proposes 10 May to 10 June.
    auto* debut = paDate(p, ligneDates, QStringLiteral("Début: "), _parseDate(abonne.value(QStringLiteral("date_debut"))).value_or(auj));
    auto* fin = paDate(p, ligneDates, QStringLiteral("Fin: "), _parseDate(abonne.value(QStringLiteral("date_fin"))).value_or(finParDefaut(auj)));
    c->addLayout(ligneDates);
    // Named variables, not a structured binding: the lambdas below capture them by copy.
    QLineEdit* montant = nullptr;
    QLineEdit* devise = nullptr;
    std::tie(montant, devise) = champsMontantDevise(p, c, QStringLiteral("Montant"));
    auto* statut = choixParking(p, c, QStringLiteral("Statut"), {QStringLiteral("Actif"), QStringLiteral("Suspendu")},
                                {QStringLiteral("actif"), QStringLiteral("suspendu")});
    const QString badge = texteParking(abonne.value(QStringLiteral("badge")));
    // The badge is a label to read and copy, not a field: an edit writes the same value back. A
    // new subscriber has none to show yet.
    if (edition && !badge.isEmpty()) {
        auto* lb = new QLabel(QStringLiteral("Badge (QR)"), p);
        lb->setStyleSheet(QStringLiteral("color:#475569;font-size:12px;"));
        auto* vb = new QLabel(badge, p);
        vb->setObjectName(QStringLiteral("badgeAbonne"));
        vb->setTextInteractionFlags(Qt::TextSelectableByMouse);
        c->addWidget(lb);
        c->addWidget(vb);
    }
    auto* enregistrer = boutonEnregistrer(p, c);

    const QString deviseService = _service.config().devise;
    nom->setText(texteParking(abonne.value(QStringLiteral("nom"))));
    tel->setText(texteParking(abonne.value(QStringLiteral("telephone"))));
    plaque->setText(texteParking(abonne.value(QStringLiteral("plaque"))));
    montant->setText(texteParking(abonne.value(QStringLiteral("montant"))));
    // Tests for the key, not for a value: a row stored with an empty currency shows an empty
    // field, and the service's currency replaces it on saving.
    devise->setText(abonne.contains(QStringLiteral("devise")) ? texteParking(abonne.value(QStringLiteral("devise"))) : deviseService);
    const QString v = texteParking(abonne.value(QStringLiteral("type_vehicule")));
    // No stored type gives "Voiture"; a type outside the list, such as "Vélo", gives "Autre", and
    // that is what a save then writes.
    choisirValeur(vehicule, v.isEmpty() ? QStringLiteral("Voiture") : (paVehicules.contains(v) ? v : QStringLiteral("Autre")));
    const QString st = texteParking(abonne.value(QStringLiteral("statut")));
    choisirValeur(statut, st == QLatin1String("suspendu") ? st : QStringLiteral("actif"));
    const QString tarifStocke = texteParking(abonne.value(QStringLiteral("tarif_id")));
    // Done before the connection below, so showing the stored tariff does not overwrite the
    // subscriber's own amount and currency with the tariff's current ones.
    choisirValeur(tarif, tarifStocke);
    // Runs after _openForm has returned, so it works on copies of the tariffs and field pointers.
    // Having the sheet as context ends the connection when the sheet is destroyed. A tariff
    // without a currency leaves the typed one in place.
    connect(tarif, &QComboBox::currentIndexChanged, f, [=](int i) {
        if (i < 0 || i >= offerts.size()) return;
        const QVariantMap t = offerts.at(i);
        montant->setText(QString::number(ParkingService::_d(t.value(QStringLiteral("prix"))), 'f', 0));
        const QString d = texteParking(t.value(QStringLiteral("devise")));
        if (!d.isEmpty()) devise->setText(d);
    });

    // One operation is shared by every press of this form's button, so a retry knows what an
    // earlier press already wrote.
    auto op = std::make_shared<OperationParking>();
    QPointer<FeuilleBas> feuille(f);
    connect(enregistrer, &QPushButton::clicked, f, [=, this] {
        // Once the first write is done the fields are no longer read: a new press goes straight to
        // _enregistrer, which completes what remains from the values already gathered. Rebuilding
        // the row here would let it differ from the one written.
        if (!op->premierFait) {
            const QString n = nom->text().trimmed();
            if (n.isEmpty()) return _dire(QStringLiteral("Le nom est requis"), true);
            const QString pl = plaque->text().trimmed().toUpper();
            const QString dv = devise->text().trimmed().isEmpty() ? deviseService : devise->text().trimmed();
            // An empty amount is a subscriber not cashed; a sign is read so that the refusal of
            // a negative amount says so in the form's own words.
            nombres::ReglesSaisie regles;
            regles.videVautZero = true;
            regles.negatif = true;
            const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), dv, regles);
            if (!lu) return _dire(lu.erreur, true);
            const double somme = lu.valeur;
            if (somme < 0) return _dire(QStringLiteral("Les valeurs négatives ne sont pas acceptées."), true);
            QVariantMap v;
            v.insert(QStringLiteral("nom"), n);
            v.insert(QStringLiteral("telephone"), tel->text().trimmed());
            v.insert(QStringLiteral("plaque"), pl);
            v.insert(QStringLiteral("type_vehicule"), valeurChoisie(vehicule));
            v.insert(QStringLiteral("statut"), valeurChoisie(statut));
            // With nothing selected the stored id is kept, so editing a subscriber whose tariff is
            // no longer offered does not erase the link.
            v.insert(QStringLiteral("tarif_id"), tarif->currentIndex() >= 0 ? valeurChoisie(tarif) : tarifStocke);
            v.insert(QStringLiteral("date_debut"), debut->date().toString(paFormatDate));
            v.insert(QStringLiteral("date_fin"), fin->date().toString(paFormatDate));
            v.insert(QStringLiteral("montant"), somme);
            v.insert(QStringLiteral("devise"), dv);
            const QString photo = texteParking(abonne.value(QStringLiteral("photo")));
            v.insert(QStringLiteral("photo"), photo.isEmpty() ? QStringLiteral("no") : photo);
            op->genre = OperationParking::Genre::Abonne;
            op->idLigne.clear();
            if (edition) {
                v.insert(QStringLiteral("badge"), badge);
                op->idLigne = garderBrancheEtCle(v, abonne);
            } else if (!op->ligne.isEmpty()) {
                // A second press after a refusal keeps the key and badge made the first time.
                v.insert(QStringLiteral("iu"), op->ligne.value(QStringLiteral("iu")));
                v.insert(QStringLiteral("badge"), op->ligne.value(QStringLiteral("badge")));
            }
            op->ligne = v;
            // Drops the payment prepared by an earlier press. If 5000 was refused and the amount
            // is then cleared, somme is 0 and no payment must remain in the operation.
            op->encaissement.clear();
            // Only a new subscriber's first payment is cashed.
            if (!edition && somme > 0)
                op->encaissement = _service.ligneEncaissement(QStringLiteral("Abonnement parking - ") + n, QStringLiteral("Cash"), pl,
                                                              QStringLiteral("abonnement"), somme, QString(), dv);
        }
        // Disables the button before the save starts, so a second click cannot launch the same
        // operation twice; _executer gives it back on failure.
        attente(enregistrer, QStringLiteral("Enregistrement..."));
        _enregistrer(feuille, op, edition);
    });
    f->ouvrir();
    nom->setFocus();
    return f;
}

// Runs in order: write, receipt if cashed, close, message, reload. Each wait may outlast the
// screen, so moi is tested after it and before members are touched again.
QCoro::Task<> ParkingAbonnesScreen::_enregistrer(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op, bool edition)
{
    QPointer<ParkingAbonnesScreen> moi(this);
    QPointer<QWidget> conteneur(f.data());
    const bool ok = co_await _executer(conteneur, op);
    // On failure the sheet stays open with its input, since _executer has already shown the reason
    // and the operation is ready for another press.
    if (!moi || !ok) co_return;
    const OperationParking r = *op;
    // Keeps occupe() true through the receipt and the reload, both of which come after the write.
    // The matching decrement is at the end; when the screen has gone there is no count left to
    // restore.
    ++_travaux;
    if (!r.encaissement.isEmpty()) {
        // The payment is already written at this point, so a receipt that cannot be made is
        // reported and the flow continues to closing and reloading, rather than being treated as a
        // failed save.
        try {
            OptionsRecuParking o;
            const QString nom = texteParking(r.ligne.value(QStringLiteral("nom")));
            o.client = nom;
            const QByteArray pdf = ParkingPdf::genererRecu(texteParking(r.encaissement.value(QStringLiteral("devise"))),
                                                           QStringLiteral("Abonnement - ") + nom, QStringLiteral("Cash"),
                                                           texteParking(r.ligne.value(QStringLiteral("plaque"))),
                                                           r.encaissement.value(QStringLiteral("montant")).toDouble(), o);
            const QString prefixe = QStringLiteral("recu_abonnement");
            co_await ParkingPdf::showOptions(this, pdf, prefixe);
        } catch (const std::exception& e) {
            if (moi) _dire(QStringLiteral("Encaissement enregistré, reçu indisponible : ") + QString::fromUtf8(e.what()), true);
        }
        if (!moi) co_return;
    }
    // The sheet may have been destroyed during the waits above, in which case the pointer is null
    // and there is nothing to close.
    if (f) f->fermer();
    if (edition)
        _dire(QStringLiteral("Abonné mis à jour"));
    else
        _dire(QStringLiteral("Abonné enregistré"));
    co_await _load();
    if (moi) --_travaux;
}

QCoro::Task<> ParkingAbonnesScreen::_confirmDelete(QVariantMap abonne)
{
    // Not a coroutine itself: it hands back the base's task, which takes its texts by value and so
    // does not depend on this call's temporaries.
    return _supprimerLigne(GenreLigne::Abonne, QStringLiteral("Supprimer l'abonné « ") + texteParking(abonne.value(QStringLiteral("nom"))) + QStringLiteral(" » ?"),
                           texteParking(abonne.value(QStringLiteral("id"))), QStringLiteral("Erreur suppression : "),
                           QStringLiteral("L'abonné n'a pas été supprimé."));
}
}
