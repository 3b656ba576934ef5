/*
 * Shows the parking tariffs as cards or as table rows and runs the form that creates or edits one.
 * `_recevoir` replaces `_tarifs` with the rows read, then `afficher` rebuilds the list, whose two
 * row builders look rows up by index in that same list. Menus and buttons hold their own copy of a
 * row and pass it to `_openForm` or `_confirmDelete`. The form turns its fields into a map,
 * refuses bad input in a fixed order, and leaves the writing to the shared sheet-saving method of
 * the parent screen.
 */
#include "parking/parking_tarifs.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "services/nombres.h"
#include <tuple>
#include <QComboBox>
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
// These texts are both shown and stored under `type_vehicule`. `_openForm` falls back on "Moto"
// and "Autre" by name, so both must stay in the list.
const QStringList ptVehicules{QStringLiteral("Moto"), QStringLiteral("Voiture"), QStringLiteral("Camion"), QStringLiteral("Bus"), QStringLiteral("Autre")};
// The stored codes, in the same order as the three labels that `_openForm` passes beside them. A
// code added or moved here needs the same change there and in `_modeLabel`.
const QStringList ptModes{QStringLiteral("horaire"), QStringLiteral("forfait_jour"), QStringLiteral("abonnement")};
// The form selects "heure" for a new tariff and for a row whose unit is not listed, so that entry
// has to remain.
const QStringList ptUnites{QStringLiteral("minute"), QStringLiteral("heure"), QStringLiteral("jour"), QStringLiteral("mois")};

// Gives a dash for an empty or missing value, so a label is not left blank.
QString ptOuTiret(const QVariant& v)
{
    const QString t = texteParking(v);
    return t.isEmpty() ? QStringLiteral("-") : t;
}

// Two decimals whatever the currency, with a dot as separator: 1500 in USD reads "1500.00 USD".
QString ptPrix(const QVariantMap& t)
{
    return QString::number(ParkingService::_d(t.value(QStringLiteral("prix"))), 'f', 2) + QLatin1Char(' ') + texteParking(t.value(QStringLiteral("devise")));
}

// Compares the stored code, not the label. The result decides whether the slice and the free
// minutes are displayed.
bool ptHoraire(const QVariantMap& t) { return texteParking(t.value(QStringLiteral("mode"))) == QLatin1String("horaire"); }
}

// A mode that is empty or unknown reads "Horaire", which agrees with the form, where such a row
// also opens on the hourly mode.
QString ParkingTarifsScreen::_modeLabel(const QVariant& mode)
{
    const QString m = texteParking(mode);
    if (m == QLatin1String("forfait_jour")) return QStringLiteral("Forfait / jour");
    if (m == QLatin1String("abonnement")) return QStringLiteral("Abonnement");
    return QStringLiteral("Horaire");
}

ParkingTarifsScreen::ParkingTarifsScreen(QWidget* parent) : EcranParking(QStringLiteral("ParkingTarifsScreen"), QStringLiteral("Grille tarifaire"), parent)
{
    // Page 0 is the waiting text and page 1 the tariffs. `afficher` selects page 1 by its number,
    // so the order of the two `addWidget` calls on the stack matters.
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    auto* page = new QWidget(_pile);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* aide = new QLabel(QStringLiteral("Horaire = facturation au temps (tranche + franchise + plafond/jour) · Forfait/jour = prix par journée · "
                                           "Abonnement = utilisé pour les abonnés."),
                            page);
    aide->setObjectName(QStringLiteral("aideTarifs"));
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("background:#E0F2FE;color:#0C4A6E;border-radius:8px;padding:10px;"));
    lp->addWidget(aide);
    auto* vide = new QLabel(QStringLiteral("Aucun tarif enregistré"), page);
    // `afficher` finds this label by its object name and uses the result without a null test, so
    // the two names must stay equal.
    vide->setObjectName(QStringLiteral("aucunTarif"));
    vide->setAlignment(Qt::AlignCenter);
    lp->addWidget(vide, 1);
    _liste = new ListeAdaptative(820, QStringLiteral("listeTarifs"), page);
    // Applies to the table form alone: its nine columns are not squeezed below 900 pixels, while
    // the cards stay free to shrink.
    _liste->setAppretTable([](QWidget* table) { table->setMinimumWidth(900); });
    _liste->setMargeBas(80);
    lp->addWidget(_liste, 1);
    _pile->addWidget(page);
    corps()->addWidget(_pile, 1);
    // Calls `_openForm` without a row, and the empty default map is what makes it a creation.
    connect(ajouterFlottant(QString(), QStringLiteral("add"), QStringLiteral("ajouterTarif"), QStringLiteral("Nouveau tarif")), &QPushButton::clicked, this, [this] { _openForm(); });
    // Comes last because `afficher` uses `_pile` and `_liste` directly: both must exist before any
    // reading can lead to a display.
    _init();
}

// `_aLire` asks for one kind of row, so the tariffs are the first list. `value(0)` gives an empty
// list when nothing came, where `at(0)` would be out of range.
void ParkingTarifsScreen::_recevoir(const QList<QList<QVariantMap>>& lues) { _tarifs = lues.value(0); }

// The row is captured by value: a menu opened before a reload still acts on the tariff it was
// built for, even once `_tarifs` has been replaced.
ActionsLigne ParkingTarifsScreen::_actionsMenu(const QVariantMap& t)
{
    return {{QStringLiteral("Modifier"), [this, t] { _openForm(t); }}, {QStringLiteral("Supprimer"), [this, t] { _confirmDelete(t); }}};
}

QWidget* ParkingTarifsScreen::_actions(const QVariantMap& t, QWidget* parent)
{
    return _actionsLigne(parent, texteParking(t.value(QStringLiteral("libelle"))), [this, t] { _openForm(t); }, [this, t] { _confirmDelete(t); });
}

void ParkingTarifsScreen::afficher()
{
    _pile->setCurrentIndex(1);
    // The empty notice and the list share the page and are shown in turn, depending on whether
    // there are rows.
    findChild<QLabel*>(QStringLiteral("aucunTarif"))->setVisible(_tarifs.isEmpty());
    _liste->setVisible(!_tarifs.isEmpty());
    _liste->remplir(
        int(_tarifs.size()),
        [this](int i, QWidget* parent) -> QWidget* {
            // The index is valid because the count given to `remplir` comes from the same list.
            // Whoever changes `_tarifs` must call `afficher` again, or the rows built later would
            // no longer match.
            const QVariantMap t = _tarifs.at(i);
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteTarif"));
            // The `#carteTarif` selector keeps the border on the frame. A rule without a selector
            // would also reach the labels inside the card.
            carte->setStyleSheet(QStringLiteral("#carteTarif{border:1px solid #E2E8F0;border-radius:10px;background:white;}"));
            auto* l = new QHBoxLayout(carte);
            l->addWidget(etiquetteIcone(QStringLiteral("sell"), 28, QColor(0x00, 0x20, 0x60), carte));
            auto* textes = new QVBoxLayout;
            auto* nom = new QLabel(texteParking(t.value(QStringLiteral("libelle"))), carte);
            nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
            textes->addWidget(nom);
            textes->addWidget(new QLabel(ptOuTiret(t.value(QStringLiteral("type_vehicule"))) + QStringLiteral(" · ") + _modeLabel(t.value(QStringLiteral("mode"))), carte));
            // Slice and free minutes count for hourly billing only. With a slice of 60, a
            // franchise of 15 and a cap of 5000, the line reads "Tranche 60 min · Franchise 15 min
            // · Plafond 5000".
            if (ptHoraire(t)) {
                QString ligne = QStringLiteral("Tranche ") + QString::number(ParkingService::_i(t.value(QStringLiteral("tranche_minutes")))) +
                                QStringLiteral(" min · Franchise ") + QString::number(ParkingService::_i(t.value(QStringLiteral("franchise_minutes")))) +
                                QStringLiteral(" min");
                const double plafond = ParkingService::_d(t.value(QStringLiteral("plafond_jour")));
                // A cap of 0 means none and is left out. The card rounds to whole units, so
                // 1250.75 shows as 1251, while the table keeps both decimals.
                if (plafond > 0) ligne += QStringLiteral(" · Plafond ") + QString::number(plafond, 'f', 0);
                auto* detail = new QLabel(ligne, carte);
                detail->setObjectName(QStringLiteral("detailTarif"));
                textes->addWidget(detail);
            }
            l->addLayout(textes, 1);
            auto* droite = new QVBoxLayout;
            auto* prix = new QLabel(ptPrix(t), carte);
            prix->setStyleSheet(QStringLiteral("color:#15803D;font-weight:bold;"));
            prix->setAlignment(Qt::AlignRight);
            droite->addWidget(prix);
            auto* unite = new QLabel(QStringLiteral("/ ") + ptOuTiret(t.value(QStringLiteral("unite"))), carte);
            unite->setAlignment(Qt::AlignRight);
            droite->addWidget(unite);
            droite->addWidget(_actions(t, carte), 0, Qt::AlignRight);
            l->addLayout(droite);
            menuLigne({carte}, _actionsMenu(t));
            return carte;
        },
        {QStringLiteral("Libellé"), QStringLiteral("Véhicule"), QStringLiteral("Mode"), QStringLiteral("Prix"), QStringLiteral("Unité"),
         QStringLiteral("Tranche"), QStringLiteral("Franchise"), QStringLiteral("Plafond/jour"), QStringLiteral("Actions")},
        [this](int i, QWidget* parent) -> QList<QWidget*> {
            // The widgets returned below must follow the order and number of the headings above. A
            // column is added in both places together.
            const QVariantMap t = _tarifs.at(i);
            auto* libelle = new QLabel(texteParking(t.value(QStringLiteral("libelle"))), parent);
            libelle->setStyleSheet(QStringLiteral("font-weight:bold;"));
            auto* prix = new QLabel(ptPrix(t), parent);
            prix->setStyleSheet(QStringLiteral("color:#15803D;font-weight:bold;"));
            const bool horaire = ptHoraire(t);
            const double plafond = ParkingService::_d(t.value(QStringLiteral("plafond_jour")));
            const QString tiret = QStringLiteral("—");
            // The menu is attached to each cell of the row, and the list that comes back is the
            // row itself. The card above passes a single widget and has no use for the result.
            return menuLigne({libelle,
                    new QLabel(ptOuTiret(t.value(QStringLiteral("type_vehicule"))), parent),
                    new QLabel(_modeLabel(t.value(QStringLiteral("mode"))), parent),
                    prix,
                    new QLabel(ptOuTiret(t.value(QStringLiteral("unite"))), parent),
                    new QLabel(horaire ? QString::number(ParkingService::_i(t.value(QStringLiteral("tranche_minutes")))) + QStringLiteral(" min") : tiret, parent),
                    new QLabel(horaire ? QString::number(ParkingService::_i(t.value(QStringLiteral("franchise_minutes")))) + QStringLiteral(" min") : tiret, parent),
                    new QLabel(plafond > 0 ? QString::number(plafond, 'f', 2) : tiret, parent),
                    _actions(t, parent)},
                             _actionsMenu(t));
        });
}

// An empty map opens a creation, a filled one an edit. The method returns as soon as the sheet is
// open; the saving happens later, in the click handler, which works on the captured field
// pointers.
FeuilleBas* ParkingTarifsScreen::_openForm(const QVariantMap& tarif)
{
    const bool edition = !tarif.isEmpty();
    auto* f = new FeuilleBas(this, 0.9, QStringLiteral("FeuilleTarif"));
    QVBoxLayout* c = formulaire(f, edition ? QStringLiteral("Modifier le tarif") : QStringLiteral("Nouveau tarif"));
    QWidget* p = f->panneau();
    auto* libelle = champParking(p, c, QStringLiteral("Libellé *"));
    auto* vehicule = choixParking(p, c, QStringLiteral("Type de véhicule"), ptVehicules);
    auto* mode = choixParking(p, c, QStringLiteral("Mode de facturation"),
                              {QStringLiteral("Horaire"), QStringLiteral("Forfait / jour"), QStringLiteral("Abonnement")}, ptModes);
    // Named variables, not a structured binding: the lambdas below capture them by copy.
    QLineEdit* prix = nullptr;
    QLineEdit* devise = nullptr;
    std::tie(prix, devise) = champsMontantDevise(p, c, QStringLiteral("Prix *"));
    auto* unite = choixParking(p, c, QStringLiteral("Unité"), ptUnites);
    // The time fields sit in a widget of their own so that one `setVisible` hides them all. The
    // daily cap is among them; the lost-ticket penalty stays outside because it is shown for every
    // mode.
    auto* temps = new QWidget(p);
    temps->setObjectName(QStringLiteral("champsHoraire"));
    auto* lt = new QVBoxLayout(temps);
    lt->setContentsMargins(0, 0, 0, 0);
    auto* ligneTemps = new QHBoxLayout;
    auto* colTranche = new QVBoxLayout;
    auto* colFranchise = new QVBoxLayout;
    auto* tranche = champParking(temps, colTranche, QStringLiteral("Tranche (min)"));
    auto* franchise = champParking(temps, colFranchise, QStringLiteral("Franchise (min)"));
    tranche->setInputMethodHints(Qt::ImhDigitsOnly);
    franchise->setInputMethodHints(Qt::ImhDigitsOnly);
    ligneTemps->addLayout(colTranche);
    ligneTemps->addLayout(colFranchise);
    lt->addLayout(ligneTemps);
    auto* plafond = champParking(temps, lt, QStringLiteral("Plafond par jour (0 = aucun)"));
    c->addWidget(temps);
    auto* penalite = champParking(p, c, QStringLiteral("Pénalité perte de ticket (0 = aucune)"));
    auto* enregistrer = boutonEnregistrer(p, c);

    const QString deviseService = _service.config().devise;
    if (edition) {
        libelle->setText(texteParking(tarif.value(QStringLiteral("libelle"))));
        prix->setText(nombres::reelCourt(ParkingService::_d(tarif.value(QStringLiteral("prix")))));
        // Tests that the key exists, not that it has a text: a row with an empty currency shows an
        // empty field, and saving then fills in the service's currency.
        devise->setText(tarif.contains(QStringLiteral("devise")) ? texteParking(tarif.value(QStringLiteral("devise"))) : deviseService);
        tranche->setText(QString::number(ParkingService::_i(tarif.value(QStringLiteral("tranche_minutes")))));
        franchise->setText(QString::number(ParkingService::_i(tarif.value(QStringLiteral("franchise_minutes")))));
        plafond->setText(nombres::reelCourt(ParkingService::_d(tarif.value(QStringLiteral("plafond_jour")))));
        penalite->setText(nombres::reelCourt(ParkingService::_d(tarif.value(QStringLiteral("penalite_perte")))));
        const QString v = texteParking(tarif.value(QStringLiteral("type_vehicule")));
        // No type opens on "Moto", and a type outside the list, such as "Tricycle", opens on
        // "Autre". Saving writes the type displayed, not the one the row had.
        choisirValeur(vehicule, v.isEmpty() ? QStringLiteral("Moto") : (ptVehicules.contains(v) ? v : QStringLiteral("Autre")));
        const QString m = texteParking(tarif.value(QStringLiteral("mode")));
        choisirValeur(mode, ptModes.contains(m) ? m : QStringLiteral("horaire"));
        const QString u = texteParking(tarif.value(QStringLiteral("unite")));
        choisirValeur(unite, ptUnites.contains(u) ? u : QStringLiteral("heure"));
    } else {
        devise->setText(deviseService);
        // A new tariff starts with one-hour slices, no free minutes, no cap and no penalty.
        // Vehicle and mode keep the initial choice of their lists.
        tranche->setText(QStringLiteral("60"));
        franchise->setText(QStringLiteral("0"));
        plafond->setText(QStringLiteral("0"));
        penalite->setText(QStringLiteral("0"));
        choisirValeur(unite, QStringLiteral("heure"));
    }
    // Switching the mode shows or hides the time-billing fields; their values stay.
    const auto majMode = [mode, temps] { temps->setVisible(valeurChoisie(mode) == QLatin1String("horaire")); };
    connect(mode, &QComboBox::currentIndexChanged, f, majMode);
    // The mode was chosen before the signal was connected, so the first state has to be set by
    // hand. Without this call a subscription would open with the time fields visible.
    majMode();

    // The sheet can be closed while the save is still running. This pointer then becomes null
    // instead of dangling.
    QPointer<FeuilleBas> feuille(f);
    // `[=]` copies the map behind the `tarif` reference, not the reference itself, so the row is
    // still there at the click, long after `_openForm` has returned.
    connect(enregistrer, &QPushButton::clicked, f, [=, this] {
        const QString lib = libelle->text().trimmed();
        const QString dv = devise->text().trimmed();
        // One currency serves both to read the amounts and to be stored with them, so the checks
        // match what is saved.
        const QString laDevise = dv.isEmpty() ? deviseService : dv;
        // Money of the tariff's currency. A sign is read so that a negative value is refused
        // below in the form's own words; the cap and the penalty may be left empty (none).
        nombres::ReglesSaisie signe;
        signe.negatif = true;
        const nombres::Saisie lePrix = nombres::lireSaisieMontant(prix->text(), laDevise, signe);
        if (lib.isEmpty() || !lePrix) {
            const QString obligatoires = QStringLiteral("Libellé et prix sont obligatoires");
            const QString refus = lib.isEmpty() ? obligatoires : refusSaisieParking(obligatoires, prix->text(), lePrix);
            return _dire(refus, true);
        }
        // Set only after the price has been read: an empty price must be refused, while an empty
        // cap or penalty counts as 0. Reading the price after this line would let a tariff through
        // without one.
        signe.videVautZero = true;
        const nombres::Saisie lePlafond = nombres::lireSaisieMontant(plafond->text(), laDevise, signe);
        if (!lePlafond) return _dire(QStringLiteral("Plafond par jour : ") + lePlafond.erreur, true);
        const nombres::Saisie laPenalite = nombres::lireSaisieMontant(penalite->text(), laDevise, signe);
        if (!laPenalite) return _dire(QStringLiteral("Pénalité perte de ticket : ") + laPenalite.erreur, true);
        // Gives the fallback when the text is not a whole number: an empty slice becomes 60 and
        // empty free minutes become 0. A text such as "-5" does parse and is refused by the sign
        // test further down.
        const auto entier = [](QLineEdit* e, int repli) {
            bool ok = false;
            const int n = e->text().trimmed().toInt(&ok);
            return ok ? n : repli;
        };
        QVariantMap v;
        v.insert(QStringLiteral("libelle"), lib);
        v.insert(QStringLiteral("type_vehicule"), valeurChoisie(vehicule));
        v.insert(QStringLiteral("mode"), valeurChoisie(mode));
        v.insert(QStringLiteral("unite"), valeurChoisie(unite));
        v.insert(QStringLiteral("prix"), lePrix.valeur);
        v.insert(QStringLiteral("devise"), laDevise);
        // The time values are written whatever the mode, so a tariff switched to a daily price and
        // back finds its slice again.
        v.insert(QStringLiteral("tranche_minutes"), entier(tranche, 60));
        v.insert(QStringLiteral("franchise_minutes"), entier(franchise, 0));
        v.insert(QStringLiteral("plafond_jour"), lePlafond.valeur);
        v.insert(QStringLiteral("penalite_perte"), laPenalite.valeur);
        // Zero passes, a value below it does not. A cap of -1 is read without error, because signs
        // are accepted at reading, and is stopped here.
        for (const char* cle : {"prix", "tranche_minutes", "franchise_minutes", "plafond_jour", "penalite_perte"})
            if (v.value(QString::fromLatin1(cle)).toDouble() < 0) return _dire(QStringLiteral("Les valeurs négatives ne sont pas acceptées."), true);
        QString id;
        // For a creation the key stays empty. An edit takes it from the original row, which keeps
        // the save on that row.
        if (edition) id = garderBrancheEtCle(v, tarif);
        // Reached only when the checks above have passed, so a refusal leaves the button as it was
        // for another try.
        attente(enregistrer, QStringLiteral("Veuillez patienter..."));
        _enregistrerFeuille(feuille, GenreLigne::Tarif, v, id);
    });
    f->ouvrir();
    libelle->setFocus();
    return f;
}

// Returns the task of `_supprimerLigne` directly. The name goes into the question and the `id`
// designates the row.
QCoro::Task<> ParkingTarifsScreen::_confirmDelete(QVariantMap tarif)
{
    return _supprimerLigne(GenreLigne::Tarif, QStringLiteral("Supprimer le tarif « ") + texteParking(tarif.value(QStringLiteral("libelle"))) + QStringLiteral(" » ?"),
                           texteParking(tarif.value(QStringLiteral("id"))), QStringLiteral("Erreur : "),
                           QStringLiteral("Le tarif n'a pas été supprimé."));
}
}
