#include "parking/parking_live.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/liste_adaptative.h"
#include "historique/scanner_screen.h"
#include "parking/parking_pdf.h"
#include "parking/sortie_mobile_parking.h"
#include "ventes/paiement_mobile_screen.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace zolt {

namespace {
const QStringList plVehicules{QStringLiteral("Voiture"), QStringLiteral("Moto"), QStringLiteral("Camion"), QStringLiteral("Bus"), QStringLiteral("Autre")};
const QString plFormatHeure = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString plOuTiret(const QVariant& v)
{
    const QString t = texteParking(v);
    return t.isEmpty() ? QStringLiteral("-") : t;
}

// A stored time "yyyy-MM-dd HH:mm:ss" as seconds of the wall clock, read by hand: for every row
// shown at each keystroke, the general date parser and the local-time conversion behind it cost
// more than the rest of the row. Anything else does not read.
std::optional<qint64> plSecondes(const QString& t)
{
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':') return std::nullopt;
    const auto nombre = [&t](int debut, int longueur) {
        int v = 0;
        for (int i = debut; i < debut + longueur; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const QDate d(nombre(0, 4), nombre(5, 2), nombre(8, 2));
    const int h = nombre(11, 2), m = nombre(14, 2), s = nombre(17, 2);
    if (!d.isValid() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return d.toJulianDay() * 86400 + h * 3600 + m * 60 + s;
}

// The time parked until `maintenant` (read once for every row shown), in whole minutes as the
// fee rule counts them: 0 for an entry time that does not read or lies ahead.
QString plDuree(const QVariantMap& ticket, std::optional<qint64> maintenant)
{
    const auto entree = plSecondes(texteParking(ticket.value(QStringLiteral("heure_entree"))));
    const qint64 secondes = entree && maintenant ? *maintenant - *entree : 0;
    return ParkingLiveScreen::_fmtDuree(secondes <= 0 ? 0 : int(secondes / 60));
}

bool plAbonne(const QVariantMap& t) { return !texteParking(t.value(QStringLiteral("abonne_id"))).isEmpty(); }

QPushButton* plBoutonPrincipal(const QString& texte, const QString& couleur, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(texte);
    b->setAccessibleName(texte);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:10px;padding:10px 14px;}"
                                    "QPushButton:disabled{background:#94A3B8;}")
                         .arg(couleur));
    return b;
}

// One line of the exit dialog: the label in grey at the left, the value in bold at the right.
QWidget* plLigne(const QString& libelle, const QString& valeur, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    auto* g = new QLabel(libelle, w);
    g->setStyleSheet(QStringLiteral("color:#64748B;"));
    auto* d = new QLabel(valeur, w);
    d->setObjectName(QStringLiteral("valeur_") + libelle);
    d->setStyleSheet(QStringLiteral("font-weight:bold;"));
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(g);
    l->addWidget(d, 1);
    return w;
}
}

ParkingLiveScreen::ParkingLiveScreen(QWidget* parent) : EcranParking(QStringLiteral("ParkingLiveScreen"), QStringLiteral("Parking en direct"), parent)
{
    auto* actualiser = boutonLigneParking(this, QStringLiteral("Actualiser"), QStringLiteral("refresh"), Qt::white);
    ajouterAction(actualiser);
    connect(actualiser, &QToolButton::clicked, this, [this] { _loadAll(); });
    auto* menuBtn = boutonLigneParking(this, QStringLiteral("Menu"), QStringLiteral("more_vert"), Qt::white);
    auto* menu = new QMenu(menuBtn);
    QAction* perdu = menu->addAction(QStringLiteral("Ticket perdu (pénalité)"));
    perdu->setObjectName(QStringLiteral("ticketPerdu"));
    connect(perdu, &QAction::triggered, this, [this] { _ticketPerdu(); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    corps()->setSpacing(10);
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(12);
    auto* entree = plBoutonPrincipal(QStringLiteral("ENTRÉE"), QStringLiteral("#16A34A"), this);
    auto* sortie = plBoutonPrincipal(QStringLiteral("SORTIE (scan)"), QStringLiteral("#2563EB"), this);
    poserIcone(entree, QStringLiteral("login"), Qt::white);
    poserIcone(sortie, QStringLiteral("qr_code_scanner"), Qt::white);
    entree->setMinimumHeight(56);
    sortie->setMinimumHeight(56);
    connect(entree, &QPushButton::clicked, this, [this] { _nouvelleEntree(); });
    connect(sortie, &QPushButton::clicked, this, [this] { _scannerSortie(); });
    boutons->addWidget(entree);
    boutons->addWidget(sortie);
    corps()->addLayout(boutons);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher plaque ou ticket…"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher plaque ou ticket…"));
    _recherche->setClearButtonEnabled(true);
    corps()->addWidget(_recherche);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compteVehicules"));
    corps()->addWidget(_compte);
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucun véhicule en stationnement."), _pile);
    vide->setObjectName(QStringLiteral("aucunVehicule"));
    vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(vide);
    _liste = new ListeAdaptative(820, QStringLiteral("listeVehicules"), _pile);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);
    connect(_recherche, &QLineEdit::textChanged, this, [this] { afficher(); });
    _init();
}

QCoro::Task<> ParkingLiveScreen::_loadAll()
{
    QPointer<ParkingLiveScreen> moi(this);
    if (_nomSuc.isEmpty() && !_filtreSuc.isEmpty()) _nomSuc = QStringLiteral("Ma succursale");
    majSousTitre();
    ParkingService s = _service;
    const QString suc = _filtreSuc;
    _chargement = true;
    ++_travaux;
    afficher();
    try {
        const QList<QVariantMap> tickets = co_await s.getTicketsEnCours(suc);
        const QList<QVariantMap> tarifs = co_await s.getTarifs(suc);
        const QStringList comptes = co_await s.getComptes();
        if (!moi) co_return;
        _tickets = tickets;
        // The search reads these at every keystroke: lower-cased once per load.
        _cles.clear();
        _cles.reserve(tickets.size());
        for (const auto& t : tickets)
            _cles.append({texteParking(t.value(QStringLiteral("plaque"))).toLower(), texteParking(t.value(QStringLiteral("code_ticket"))).toLower()});
        _tarifs = tarifs;
        _comptes = comptes;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _dire(QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what()), true);
    }
    if (!moi) co_return;
    --_travaux;
    _chargement = false;
    afficher();
}

QList<QVariantMap> ParkingLiveScreen::_filtered() const
{
    const QString q = _recherche->text().trimmed().toLower();
    if (q.isEmpty()) return _tickets;
    QList<QVariantMap> l;
    for (qsizetype i = 0; i < _tickets.size(); ++i)
        if (_cles.at(i).first.contains(q) || _cles.at(i).second.contains(q)) l << _tickets.at(i);
    return l;
}

QString ParkingLiveScreen::_fmtDuree(int minutes)
{
    const int h = minutes / 60;
    const int reste = minutes % 60;
    if (h == 0) return QString::number(reste) + QStringLiteral(" min");
    return QString::number(h) + QStringLiteral("h ") + QStringLiteral("%1").arg(reste, 2, 10, QLatin1Char('0'));
}

QString ParkingLiveScreen::_elapsed(const QVariantMap& ticket) const { return plDuree(ticket, plSecondes(Horloge::maintenant().toString(plFormatHeure))); }

QList<QVariantMap> ParkingLiveScreen::_tarifsPourEntree() const
{
    QList<QVariantMap> l;
    for (const auto& t : _tarifs)
        if (texteParking(t.value(QStringLiteral("mode"))) != QLatin1String("abonnement")) l << t;
    return l;
}

std::optional<QVariantMap> ParkingLiveScreen::tarifById(const QString& id) const
{
    if (id.isEmpty()) return std::nullopt;
    for (const auto& t : _tarifsPourEntree())
        if (texteParking(t.value(QStringLiteral("id"))) == id) return t;
    return std::nullopt;
}

double ParkingLiveScreen::_penaliteDefaut() const
{
    for (const auto& t : _tarifs) {
        const double p = ParkingService::_d(t.value(QStringLiteral("penalite_perte")));
        if (p > 0) return p;
    }
    return 0;
}

QPushButton* ParkingLiveScreen::_boutonSortie(QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Sortie"), parent);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#2563EB;color:white;border-radius:8px;padding:6px 12px;}"));
    // The row a button stands for changes when a search reuses it: it is read at the click.
    connect(b, &QPushButton::clicked, this, [this, b] { _sortieLigne(b); });
    return b;
}

void ParkingLiveScreen::_sortieLigne(const QWidget* cellule)
{
    const int i = cellule->property("ligne").toInt();
    if (i >= 0 && i < _affiches.size()) _sortie(_affiches.at(i));
}

namespace {
// What a row of present vehicles shows of its ticket.
QString plNote(const QVariantMap& t)
{
    if (plAbonne(t)) return QStringLiteral("Abonné");
    if (ParkingService::_d(t.value(QStringLiteral("montant_paye"))) > 0) return QStringLiteral("Forfait payé — sortie libre");
    return {};
}

QString plVehicule(const QVariantMap& t)
{
    QString vehicule = texteParking(t.value(QStringLiteral("type_vehicule")));
    if (plAbonne(t))
        vehicule += QStringLiteral(" (Abonné)");
    else if (ParkingService::_d(t.value(QStringLiteral("montant_paye"))) > 0)
        vehicule += QStringLiteral(" (Forfait payé)");
    return vehicule;
}

void plNommerSortie(QWidget* b, const QVariantMap& t)
{
    b->setObjectName(QStringLiteral("Sortie ") + texteParking(t.value(QStringLiteral("code_ticket"))));
    b->setAccessibleName(QStringLiteral("Sortie ") + texteParking(t.value(QStringLiteral("plaque"))));
}

QLabel* plGras(QWidget* parent, int pixels = 0)
{
    auto* l = new QLabel(parent);
    QFont gras = l->font();
    gras.setBold(true);
    if (pixels > 0) gras.setPixelSize(pixels);
    l->setFont(gras);
    return l;
}
}

void ParkingLiveScreen::afficher()
{
    const QList<QVariantMap> l = _filtered();
    _compte->setText(QString::number(l.size()) + QStringLiteral(" véhicule(s) présent(s)"));
    if (_chargement) {
        // The progress page shows once the event loop turns with the load still running: a
        // local load ends within the call, and switching to the page and back would lay out and
        // show every row again for a page nobody can see.
        QPointer<ParkingLiveScreen> moi(this);
        QMetaObject::invokeMethod(this, [moi] {
            if (moi && moi->_chargement) moi->_pile->setCurrentIndex(0);
        }, Qt::QueuedConnection);
        return;
    }
    if (l.isEmpty()) {
        _pile->setCurrentIndex(1);
        return;
    }
    _affiches = l;
    const std::optional<qint64> maintenant = plSecondes(Horloge::maintenant().toString(plFormatHeure));
    // A row is built once, then given each fill's ticket: a keystroke of the search changes the
    // texts of the rows shown rather than building them again.
    const auto majCarte = [l, maintenant](int i, QWidget* carte) {
        const QVariantMap& t = l.at(i);
        carte->setProperty("ligne", i);
        carte->findChild<QLabel*>(QStringLiteral("plaqueVehicule"))->setText(plOuTiret(t.value(QStringLiteral("plaque"))));
        carte->findChild<QLabel*>(QStringLiteral("detailVehicule"))
            ->setText(texteParking(t.value(QStringLiteral("type_vehicule"))) + QStringLiteral(" · ") + texteParking(t.value(QStringLiteral("code_ticket"))));
        carte->findChild<QLabel*>(QStringLiteral("entreeVehicule"))
            ->setText(QStringLiteral("Entré : ") + texteParking(t.value(QStringLiteral("heure_entree"))) + QStringLiteral("  ·  ") + plDuree(t, maintenant));
        const QString note = plNote(t);
        QLabel* n = carte->findChild<QLabel*>(QStringLiteral("noteVehicule"));
        if (note.isEmpty()) {
            delete n;
        } else {
            if (!n) {
                n = new QLabel(carte);
                n->setObjectName(QStringLiteral("noteVehicule"));
                n->setStyleSheet(QStringLiteral("color:#15803D;"));
                carte->findChild<QVBoxLayout*>(QStringLiteral("textesVehicule"))->addWidget(n);
            }
            n->setText(note);
        }
        auto* b = carte->findChild<QPushButton*>();
        b->setProperty("ligne", i);
        plNommerSortie(b, t);
    };
    const auto majCellules = [l, maintenant](int i, const QList<QWidget*>& c) {
        const QVariantMap& t = l.at(i);
        for (QWidget* w : c) w->setProperty("ligne", i);
        static_cast<QLabel*>(c.at(0))->setText(plOuTiret(t.value(QStringLiteral("plaque"))));
        static_cast<QLabel*>(c.at(1))->setText(plVehicule(t));
        static_cast<QLabel*>(c.at(2))->setText(texteParking(t.value(QStringLiteral("code_ticket"))));
        static_cast<QLabel*>(c.at(3))->setText(texteParking(t.value(QStringLiteral("heure_entree"))));
        static_cast<QLabel*>(c.at(4))->setText(plDuree(t, maintenant));
        plNommerSortie(c.at(5), t);
    };
    _liste->remplir(
        int(l.size()),
        [this, majCarte](int i, QWidget* parent) -> QWidget* {
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteVehicule"));
            carte->setStyleSheet(QStringLiteral("#carteVehicule{border:1px solid #E2E8F0;border-radius:10px;background:white;}"));
            auto* lc = new QHBoxLayout(carte);
            auto* textes = new QVBoxLayout;
            textes->setObjectName(QStringLiteral("textesVehicule"));
            auto* plaque = plGras(carte, 15);
            plaque->setObjectName(QStringLiteral("plaqueVehicule"));
            textes->addWidget(plaque);
            for (const char* nom : {"detailVehicule", "entreeVehicule"}) {
                auto* ligne = new QLabel(carte);
                ligne->setObjectName(QString::fromLatin1(nom));
                textes->addWidget(ligne);
            }
            lc->addLayout(textes, 1);
            lc->addWidget(_boutonSortie(carte));
            menuLigne({carte}, {{QStringLiteral("Sortie"), [this, carte] { _sortieLigne(carte); }}});
            majCarte(i, carte);
            return carte;
        },
        {QStringLiteral("Plaque"), QStringLiteral("Véhicule"), QStringLiteral("Ticket"), QStringLiteral("Entrée"), QStringLiteral("Durée"),
         QStringLiteral("Action")},
        [this, majCellules](int i, QWidget* parent) -> QList<QWidget*> {
            auto* plaque = plGras(parent);
            const QList<QWidget*> c = menuLigne({plaque, new QLabel(parent), new QLabel(parent), new QLabel(parent), new QLabel(parent), _boutonSortie(parent)},
                                                {{QStringLiteral("Sortie"), [this, plaque] { _sortieLigne(plaque); }}});
            majCellules(i, c);
            return c;
        },
        majCarte, majCellules);
    // The table is built only when it is the view shown: the cards' width never builds it.
    if (_liste->enTable()) _liste->vueTable()->setMinimumWidth(820);
    _pile->setCurrentIndex(2);
}

FeuilleBas* ParkingLiveScreen::_nouvelleEntree()
{
    auto* f = new FeuilleBas(this, 0.92, QStringLiteral("FeuilleEntree"));
    QVBoxLayout* c = formulaire(f, QStringLiteral("Nouvelle entrée"));
    QWidget* p = f->panneau();
    auto* plaque = champParking(p, c, QStringLiteral("Plaque / Immatriculation"));
    connect(plaque, &QLineEdit::textEdited, plaque, [plaque](const QString& s) {
        const int pos = plaque->cursorPosition();
        plaque->setText(s.toUpper());
        plaque->setCursorPosition(pos);
    });
    auto* vehicule = choixParking(p, c, QStringLiteral("Type de véhicule"), plVehicules);
    QStringList libelles{QStringLiteral("Aucun (gratuit)")};
    QStringList ids{QString()};
    for (const auto& t : _tarifsPourEntree()) {
        libelles << texteParking(t.value(QStringLiteral("libelle"))) + QStringLiteral(" — ") +
                        (t.value(QStringLiteral("prix")).isNull() ? QStringLiteral("0") : texteParking(t.value(QStringLiteral("prix")))) +
                        QLatin1Char(' ') + texteParking(t.value(QStringLiteral("devise")));
        ids << texteParking(t.value(QStringLiteral("id")));
    }
    auto* tarif = choixParking(p, c, QStringLiteral("Tarif appliqué"), libelles, ids);
    if (ids.size() > 1) tarif->setCurrentIndex(1);
    auto* place = champParking(p, c, QStringLiteral("Place (facultatif)"));
    auto* ligneSwitch = new QHBoxLayout;
    auto* libSwitch = new QLabel(QStringLiteral("Encaisser maintenant (forfait)"), p);
    auto* forfait = new Interrupteur(p);
    forfait->setObjectName(QStringLiteral("Encaisser maintenant (forfait)"));
    forfait->setAccessibleName(QStringLiteral("Encaisser maintenant (forfait)"));
    libSwitch->setBuddy(forfait);
    ligneSwitch->addWidget(libSwitch, 1);
    ligneSwitch->addWidget(forfait);
    c->addLayout(ligneSwitch);
    auto* explication = new QLabel(QStringLiteral("Paiement unique à l'entrée : l'engin sort à n'importe quel moment, sans payer par heure ni abonnement."), p);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    c->addWidget(explication);
    auto* zonePaiement = new QWidget(p);
    zonePaiement->setObjectName(QStringLiteral("zoneForfait"));
    auto* lz = new QVBoxLayout(zonePaiement);
    lz->setContentsMargins(0, 0, 0, 0);
    auto* ligneMontant = new QHBoxLayout;
    auto* colMontant = new QVBoxLayout;
    auto* montant = champParking(zonePaiement, colMontant, QStringLiteral("Montant du forfait"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ligneMontant->addLayout(colMontant, 1);
    auto* deviseLbl = new QLabel(zonePaiement);
    deviseLbl->setObjectName(QStringLiteral("deviseForfait"));
    ligneMontant->addWidget(deviseLbl, 0, Qt::AlignBottom);
    lz->addLayout(ligneMontant);
    auto* mode = choixParking(zonePaiement, lz, QStringLiteral("Moyen de paiement"), _comptes);
    c->addWidget(zonePaiement);
    auto* valider = plBoutonPrincipal(QStringLiteral("Valider l'entrée & imprimer le ticket"), QStringLiteral("#16A34A"), p);
    c->addWidget(valider);
    auto* note = new QLabel(QStringLiteral("Un ticket avec QR sera généré. Le véhicule apparaîtra dans les présents."), p);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    c->addWidget(note);
    c->addStretch();

    const QString deviseService = _service.config().devise;
    const auto deviseDe = [this, tarif, deviseService] {
        const auto t = tarifById(valeurChoisie(tarif));
        if (t && t->contains(QStringLiteral("devise"))) return texteParking(t->value(QStringLiteral("devise")));
        return deviseService;
    };
    const auto majZone = [=] {
        zonePaiement->setVisible(forfait->isChecked());
        const auto t = tarifById(valeurChoisie(tarif));
        const QString d = t ? texteParking(t->value(QStringLiteral("devise"))) : QString();
        deviseLbl->setText(d.isEmpty() ? deviseService : d);
    };
    connect(forfait, &QAbstractButton::toggled, f, [=, this](bool on) {
        if (on && montant->text().trimmed().isEmpty()) {
            const auto t = tarifById(valeurChoisie(tarif));
            if (t && t->contains(QStringLiteral("prix"))) montant->setText(texteParking(t->value(QStringLiteral("prix"))));
        }
        majZone();
    });
    connect(tarif, &QComboBox::currentIndexChanged, f, [=, this] {
        const auto t = tarifById(valeurChoisie(tarif));
        if (forfait->isChecked() && t && t->contains(QStringLiteral("prix"))) montant->setText(texteParking(t->value(QStringLiteral("prix"))));
        majZone();
    });
    majZone();

    auto op = std::make_shared<OperationParking>();
    QPointer<FeuilleBas> feuille(f);
    connect(valider, &QPushButton::clicked, f, [=, this] {
        const QString pl = plaque->text().trimmed().toUpper();
        if (pl.isEmpty()) return _dire(QStringLiteral("Saisissez la plaque."), true);
        const bool paye = forfait->isChecked();
        double somme = 0;
        if (paye) {
            somme = lireSaisieParking(montant->text()).value_or(0);
            if (!(somme > 0)) return _dire(QStringLiteral("Saisissez le montant du forfait."), true);
        }
        // Once the ticket is written only what is missing is sent again, under the same keys.
        if (!op->premierFait) {
            const QString devise = deviseDe();
            const QString moyen = paye ? valeurChoisie(mode) : QString();
            QVariantMap ligne = _service.ligneEntree(devise, moyen, place->text().trimmed(), pl, valeurChoisie(tarif), somme, valeurChoisie(vehicule));
            if (!op->ligne.isEmpty()) {
                ligne.insert(QStringLiteral("iu"), op->ligne.value(QStringLiteral("iu")));
                ligne.insert(QStringLiteral("code_ticket"), op->ligne.value(QStringLiteral("code_ticket")));
            }
            QVariantMap enc;
            if (paye) {
                enc = _service.ligneEncaissement(QStringLiteral("Stationnement forfait ") + pl, moyen, pl, QStringLiteral("ticket"), somme,
                                                 texteParking(ligne.value(QStringLiteral("code_ticket"))), devise);
                if (!op->encaissement.isEmpty()) enc.insert(QStringLiteral("iu"), op->encaissement.value(QStringLiteral("iu")));
            }
            op->genre = OperationParking::Genre::Entree;
            op->ligne = ligne;
            op->encaissement = enc;
        }
        attente(valider, QStringLiteral("Veuillez patienter..."));
        _validerEntree(feuille, op);
    });
    f->ouvrir();
    plaque->setFocus();
    return f;
}

QCoro::Task<> ParkingLiveScreen::_validerEntree(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op)
{
    QPointer<ParkingLiveScreen> moi(this);
    QPointer<QWidget> conteneur(f.data());
    const bool ok = co_await _executer(conteneur, op);
    if (!moi || !ok) co_return;
    const OperationParking resultat = *op;
    if (f) f->fermer();
    ++_travaux;
    co_await _imprimerTicket(resultat.ligne);
    if (!moi) co_return;
    co_await _loadAll();
    if (moi) --_travaux;
}

QCoro::Task<> ParkingLiveScreen::_imprimerTicket(QVariantMap ticket)
{
    QPointer<ParkingLiveScreen> moi(this);
    try {
        const QByteArray pdf = ParkingPdf::genererTicketEntree(ticket);
        if (!moi) co_return;
        const QString prefixe = QStringLiteral("ticket_parking");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        if (moi) _dire(QStringLiteral("Ticket créé mais impression impossible : ") + QString::fromUtf8(e.what()), true);
    }
}

QDialog* ParkingLiveScreen::_sortie(const QVariantMap& ticket)
{
    const QString maintenant = Horloge::maintenant().toString(plFormatHeure);
    const int minutes = ParkingService::dureeMinutes(texteParking(ticket.value(QStringLiteral("heure_entree"))), maintenant);
    const bool abonne = plAbonne(ticket);
    const double payeEntree = ParkingService::_d(ticket.value(QStringLiteral("montant_paye")));
    const bool forfaitPaye = !abonne && payeEntree > 0;
    std::optional<QVariantMap> tarif;
    const QString tarifId = texteParking(ticket.value(QStringLiteral("tarif_id")));
    if (!tarifId.isEmpty())
        for (const auto& t : _tarifs)
            if (texteParking(t.value(QStringLiteral("id"))) == tarifId) {
                tarif = t;
                break;
            }
    const double du = (abonne || forfaitPaye || !tarif) ? 0 : ParkingService::computeMontant(*tarif, minutes);
    QString devise = texteParking(ticket.value(QStringLiteral("devise")));
    if (devise.isEmpty()) devise = _service.config().devise;

    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("SortieVehicule"));
    d->setWindowTitle(QStringLiteral("Sortie du véhicule"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(380);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Sortie du véhicule"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    l->addWidget(plLigne(QStringLiteral("Plaque"), plOuTiret(ticket.value(QStringLiteral("plaque"))), d));
    l->addWidget(plLigne(QStringLiteral("Ticket"), plOuTiret(ticket.value(QStringLiteral("code_ticket"))), d));
    l->addWidget(plLigne(QStringLiteral("Entrée"), plOuTiret(ticket.value(QStringLiteral("heure_entree"))), d));
    l->addWidget(plLigne(QStringLiteral("Sortie"), maintenant, d));
    l->addWidget(plLigne(QStringLiteral("Durée"), _fmtDuree(minutes), d));
    QLineEdit* montant = nullptr;
    QComboBox* mode = nullptr;
    if (abonne || forfaitPaye) {
        auto* n = new QLabel(abonne ? QStringLiteral("Abonné — sortie gratuite")
                                    : QStringLiteral("Forfait déjà payé à l'entrée (") + QString::number(payeEntree, 'f', 2) + QLatin1Char(' ') + devise +
                                          QStringLiteral(") — sortie libre"),
                             d);
        n->setObjectName(QStringLiteral("noteSortie"));
        n->setWordWrap(true);
        n->setStyleSheet(QStringLiteral("color:#15803D;font-weight:bold;"));
        l->addWidget(n);
    } else {
        auto* ligneMontant = new QHBoxLayout;
        auto* colMontant = new QVBoxLayout;
        montant = champParking(d, colMontant, QStringLiteral("Montant à payer"));
        montant->setText(QString::number(du, 'f', 2));
        montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ligneMontant->addLayout(colMontant, 1);
        ligneMontant->addWidget(new QLabel(devise, d), 0, Qt::AlignBottom);
        l->addLayout(ligneMontant);
        auto* colMode = new QVBoxLayout;
        mode = choixParking(d, colMode, QStringLiteral("Moyen de paiement"), _comptes);
        l->addLayout(colMode);
    }
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    const QString texteValider = (abonne || forfaitPaye) ? QStringLiteral("Valider la sortie") : QStringLiteral("Encaisser & sortir");
    auto* valider = plBoutonPrincipal(texteValider, QStringLiteral("#2563EB"), d);
    valider->setObjectName(QStringLiteral("validerSortie"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);

    auto op = std::make_shared<OperationParking>();
    QPointer<QDialog> dialogue(d);
    connect(valider, &QPushButton::clicked, d, [=, this] {
        if (!op->premierFait) {
            const double somme = montant ? lireSaisieParking(montant->text()).value_or(0) : 0;
            const QString choisi = mode ? valeurChoisie(mode) : QString();
            const QString id = texteParking(ticket.value(QStringLiteral("id")));
            op->genre = OperationParking::Genre::Sortie;
            if (abonne || forfaitPaye || !(somme > 0)) {
                QString m = choisi;
                if (abonne) m = QStringLiteral("Abonnement");
                else if (forfaitPaye) {
                    m = texteParking(ticket.value(QStringLiteral("mode_paiement")));
                    if (m.isEmpty()) m = QStringLiteral("Forfait");
                }
                op->ligne = _service.champsSortie(minutes, m, id, forfaitPaye ? payeEntree : 0);
                op->encaissement.clear();
            } else if (ParkingService::reseauMobile(choisi)) {
                if (dialogue) dialogue->accept();
                _sortieMobile(ticket, minutes, devise, choisi, somme);
                return;
            } else {
                const QString pl = texteParking(ticket.value(QStringLiteral("plaque")));
                op->ligne = _service.champsSortie(minutes, choisi, id, somme);
                QVariantMap enc = _service.ligneEncaissement(QStringLiteral("Stationnement ") + pl.trimmed(), choisi, pl, QStringLiteral("ticket"), somme,
                                                             texteParking(ticket.value(QStringLiteral("code_ticket"))), devise, id);
                if (!op->encaissement.isEmpty()) enc.insert(QStringLiteral("iu"), op->encaissement.value(QStringLiteral("iu")));
                op->encaissement = enc;
            }
        }
        attente(annuler);
        attente(valider);
        _validerSortie(dialogue, op, ticket, minutes, devise);
    });
    d->open();
    return d;
}

QCoro::Task<> ParkingLiveScreen::_validerSortie(QPointer<QDialog> d, std::shared_ptr<OperationParking> op, QVariantMap ticket, int minutes, QString devise)
{
    QPointer<ParkingLiveScreen> moi(this);
    QPointer<QWidget> conteneur(d.data());
    const bool ok = co_await _executer(conteneur, op);
    if (!moi || !ok) co_return;
    const OperationParking resultat = *op;
    if (d) d->accept();
    ++_travaux;
    if (resultat.encaissement.isEmpty()) {
        _dire(QStringLiteral("Sortie enregistrée."));
        co_await _loadAll();
        if (moi) --_travaux;
        co_return;
    }
    co_await _loadAll();
    if (!moi) co_return;
    try {
        OptionsRecuParking o;
        o.codeTicket = texteParking(ticket.value(QStringLiteral("code_ticket")));
        o.entree = texteParking(ticket.value(QStringLiteral("heure_entree")));
        o.sortie = Horloge::maintenant().toString(plFormatHeure);
        o.dureeMinutes = minutes;
        const QByteArray pdf = ParkingPdf::genererRecu(devise, QStringLiteral("Stationnement"), resultat.encaissement.value(QStringLiteral("mode_paiement")).toString(),
                                                       texteParking(ticket.value(QStringLiteral("plaque"))),
                                                       resultat.encaissement.value(QStringLiteral("montant")).toDouble(), o);
        const QString prefixe = QStringLiteral("recu_parking");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Parking] reçu de sortie : ") + QString::fromUtf8(e.what()));
    }
    if (moi) --_travaux;
}

void ParkingLiveScreen::_sortieMobile(const QVariantMap& ticket, int minutes, const QString& devise, const QString& reseau, double montant)
{
    Navigateur* n = navigateurDe(this);
    if (!n) return;
    SortieMobileParking::Ticket t;
    t.id = texteParking(ticket.value(QStringLiteral("id")));
    t.code = texteParking(ticket.value(QStringLiteral("code_ticket")));
    t.plaque = texteParking(ticket.value(QStringLiteral("plaque")));
    t.devise = devise;
    t.minutes = minutes;
    ParametresPaiementMobile p;
    p.mode = reseau;
    p.client = t.plaque;
    p.montant = montant;
    p.libelle = QStringLiteral("Stationnement");
    p.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    p.remise = QStringLiteral("0");
    p.devise = devise;
    p.remplacerParImpression = true;
    p.sortieParking = true;
    p.ticketId = t.id;
    p.ticketCode = t.code;
    p.plaque = t.plaque;
    p.deviseParking = devise;
    p.dureeMinutes = minutes;
    p.appelant = QStringLiteral("parking");
    p.parking = std::make_shared<SortieMobileParking>(t, reseau);
    auto* ecran = new PaiementMobileScreen(std::move(p));
    // Paid, abandoned or failed, the list is read again once the payment page is gone: an exit
    // not recorded leaves the vehicle present.
    QPointer<ParkingLiveScreen> moi(this);
    connect(ecran, &QObject::destroyed, this, [moi] {
        if (moi) moi->_loadAll();
    });
    n->push(ecran);
}

QCoro::Task<> ParkingLiveScreen::_scannerSortie()
{
    QPointer<ParkingLiveScreen> moi(this);
    const std::optional<QString> lu = co_await ScannerScreen::scanner(this);
    if (!moi || !lu || lu->trimmed().isEmpty()) co_return;
    ParkingService s = _service;
    const QString code = lu->trimmed();
    ++_travaux;
    std::optional<QVariantMap> ticket;
    try {
        ticket = co_await s.getTicketByCode(code);
    } catch (const std::exception& e) {
        if (moi) {
            --_travaux;
            _dire(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), true);
        }
        co_return;
    }
    if (!moi) co_return;
    --_travaux;
    if (!ticket) {
        _dire(QStringLiteral("Ticket introuvable. Utilisez « Ticket perdu » si nécessaire."), true);
        co_return;
    }
    const QString etat = texteParking(ticket->value(QStringLiteral("etat")));
    if (etat == QLatin1String("en_cours")) {
        _sortie(*ticket);
        co_return;
    }
    _dire(QStringLiteral("Ce ticket est déjà clôturé (") + etat + QStringLiteral(")."), true);
}

QDialog* ParkingLiveScreen::_ticketPerdu()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("TicketPerdu"));
    d->setWindowTitle(QStringLiteral("Ticket perdu — pénalité"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(360);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Ticket perdu — pénalité"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* plaque = champParking(d, l, QStringLiteral("Plaque"));
    connect(plaque, &QLineEdit::textEdited, plaque, [plaque](const QString& s) {
        const int pos = plaque->cursorPosition();
        plaque->setText(s.toUpper());
        plaque->setCursorPosition(pos);
    });
    auto* ligne = new QHBoxLayout;
    auto* col = new QVBoxLayout;
    auto* penalite = champParking(d, col, QStringLiteral("Pénalité"));
    penalite->setText(QString::number(_penaliteDefaut(), 'f', 2));
    ligne->addLayout(col, 1);
    ligne->addWidget(new QLabel(_service.config().devise, d), 0, Qt::AlignBottom);
    l->addLayout(ligne);
    auto* mode = choixParking(d, l, QStringLiteral("Moyen de paiement"), _comptes);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* encaisser = plBoutonPrincipal(QStringLiteral("Encaisser"), QStringLiteral("#DC2626"), d);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(encaisser);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialogue(d);
    connect(encaisser, &QPushButton::clicked, d, [=, this] {
        const double somme = lireSaisieParking(penalite->text()).value_or(0);
        if (!(somme > 0)) return _dire(QStringLiteral("Montant invalide."), true);
        attente(annuler);
        attente(encaisser);
        _encaisserPenalite(dialogue, plaque->text().trimmed(), valeurChoisie(mode), somme);
    });
    d->open();
    return d;
}

QCoro::Task<> ParkingLiveScreen::_encaisserPenalite(QPointer<QDialog> d, QString plaque, QString mode, double penalite)
{
    QPointer<ParkingLiveScreen> moi(this);
    ParkingService s = _service;
    ++_travaux;
    try {
        const QString libelle = QStringLiteral("Pénalité ticket perdu ") + plaque;
        const QString type = QStringLiteral("penalite");
        co_await s.enregistrerEncaissement(libelle, mode, plaque, type, penalite);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        --_travaux;
        if (d) reactiver(d);
        _dire(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!moi) co_return;
    if (d) d->accept();
    _dire(QStringLiteral("Pénalité encaissée."));
    try {
        const QByteArray pdf = ParkingPdf::genererRecu(s.config().devise, QStringLiteral("Pénalité ticket perdu"), mode, plaque, penalite);
        const QString prefixe = QStringLiteral("recu_penalite");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Parking] reçu de pénalité : ") + QString::fromUtf8(e.what()));
    }
    if (moi) --_travaux;
}
}
