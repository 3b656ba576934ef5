/*
 * Lists the rooms read from HotelService, as cards or table rows, and lets the user add, edit or
 * delete one. The constructor builds the pages and starts _load(), which fills _chambres and calls
 * remplir(); the buttons lead to _editer() and _supprimer(), which run _load() again after a
 * successful write, so the list is re-read and not patched in place. All three are coroutines that
 * check the screen still exists after a wait before touching it.
 */
#include "hotel/hotel_chambres_screen.h"
#include "components/etat_ecran.h"
#include "components/liste_adaptative.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::texteOu;

namespace {
// The form saves the text shown in the combo box, so these words are both what the user reads and
// what is stored; "chambre" is also the fallback for a room without a type.
const QStringList typesChambre{QStringLiteral("chambre"), QStringLiteral("appartement"), QStringLiteral("bien")};
const QStringList statutsChambre{QStringLiteral("libre"), QStringLiteral("occupee"), QStringLiteral("reservee"),
                                 QStringLiteral("maintenance")};
// The most guests a room or an apartment may be said to hold.
constexpr double capaciteMaximale = 1000;

QString etageAffiche(const QVariantMap& c) { return texteOu(c.value(QStringLiteral("etage")), QStringLiteral("-")); }

// A room without a capacity shows 1, which matches the form, where an empty field is saved as 1.
QString capacite(const QVariantMap& c) { return texteOu(c.value(QStringLiteral("capacite")), QStringLiteral("1")); }

QLabel* cellule(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
}

// Green is the fallback as well as the colour of "libre": a status outside the three tested here
// is drawn as if the room were free.
QColor HotelChambresScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("occupee")) return QColor(0xC6, 0x28, 0x28);
    if (statut == QLatin1String("reservee")) return QColor(0xEF, 0x6C, 0x00);
    if (statut == QLatin1String("maintenance")) return QColor(0x75, 0x75, 0x75);
    return QColor(0x2E, 0x7D, 0x32);
}

// The card, the table and the form all take the status from here, so a room without one reads
// "libre" in each of them.
QString HotelChambresScreen::statutAffiche(const QVariantMap& chambre)
{
    return texteOu(chambre.value(QStringLiteral("statut")), QStringLiteral("libre"));
}

HotelChambresScreen::HotelChambresScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelChambresScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Chambres & biens"), [this] { _load(); });
    _aucune = new QLabel(QStringLiteral("Aucune chambre. Touchez « Ajouter »."), _cadre.pages);
    _aucune->setObjectName(QStringLiteral("aucuneChambre"));
    _aucune->setAlignment(Qt::AlignCenter);
    _aucune->setStyleSheet(QStringLiteral("color:#757575;"));
    // Added after the pages cadreEcranHotel made, so index 0, which _load() shows while it waits,
    // keeps its place.
    _cadre.pages->addWidget(_aucune);
    _liste = new ListeAdaptative(largeurTable, QStringLiteral("listeChambres"), _cadre.pages);
    _liste->setMargeBas(72);
    _cadre.pages->addWidget(_liste);
    // Its parent is the screen and not one of the stacked pages, so changing page does not hide
    // it.
    auto* flottant = new hotel::BoutonFlottant(QStringLiteral("Ajouter"), QStringLiteral("add"), QStringLiteral("ajouterChambre"), this);
    // No room is passed: _editer() takes an empty map as a request for a new one.
    connect(flottant, &QPushButton::clicked, this, [this] { _editer(); });
    // Last on purpose: a QCoro task runs at once up to its first suspension, and _load() already
    // uses the pages and lists built above.
    _load();
}

// The lambdas hold a copy of the row, so a click still acts on the room that was displayed even if
// _chambres has since been replaced by a reload.
QList<QToolButton*> HotelChambresScreen::actions(const QVariantMap& chambre, QWidget* parent)
{
    const QString numero = chambre.value(QStringLiteral("numero")).toString();
    auto* modifier = hotel::boutonModifier(parent, QStringLiteral("modifierChambre"), numero);
    auto* supprimer = hotel::boutonSupprimer(parent, QStringLiteral("supprimerChambre"), numero);
    connect(modifier, &QToolButton::clicked, this, [this, chambre] { _editer(chambre); });
    connect(supprimer, &QToolButton::clicked, this, [this, chambre] { _supprimer(chambre); });
    return {modifier, supprimer};
}

void HotelChambresScreen::remplir()
{
    // The list builds its rows as it scrolls: the builders keep their own copy of the rooms.
    const auto chambres = _chambres;
    // Room "12" on floor "2" with capacity 3 and neither type nor status gives the title "12  ·
    // chambre" and the line "Étage 2 · Cap. 3 · libre", tinted green.
    const auto carte = [this, chambres](int i, QWidget* parent) -> QWidget* {
        const QVariantMap& c = chambres.at(i);
        const QString statut = statutAffiche(c);
        const QString titre = c.value(QStringLiteral("numero")).toString() + QStringLiteral("  ·  ")
                              + texteOu(c.value(QStringLiteral("type")), QStringLiteral("chambre"));
        const QString sous = QStringLiteral("Étage ") + etageAffiche(c) + QStringLiteral(" · Cap. ") + capacite(c)
                             + QStringLiteral(" · ") + statut;
        return hotel::carteLigne(parent, QStringLiteral("carteChambre"), titre, sous, actions(c, parent), QStringLiteral("hotel"),
                                 couleurStatut(statut));
    };
    // Returns one widget per column, in the same order as the headings given to _liste->remplir()
    // below; a column added in one place must be added in the other.
    const auto cellules = [this, chambres](int i, QWidget* parent) {
        const QVariantMap& c = chambres.at(i);
        const QString statut = statutAffiche(c);
        auto* puce = new QLabel(statut, parent);
        puce->setObjectName(QStringLiteral("puceStatut"));
        QColor teinte = couleurStatut(statut);
        // Copied before the alpha is lowered, so that the text stays opaque over its pale
        // background.
        const QColor texte = teinte;
        teinte.setAlpha(40);
        // HexArgb keeps the alpha, which name() alone would drop: for "libre" the background is
        // #282e7d32 and the text #2e7d32.
        puce->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:9px;padding:2px 10px;font-size:11px;")
                                .arg(teinte.name(QColor::HexArgb), texte.name()));
        auto* boutons = new QWidget(parent);
        auto* lb = new QHBoxLayout(boutons);
        lb->setContentsMargins(0, 0, 0, 0);
        for (auto* b : actions(c, boutons)) lb->addWidget(b);
        return QList<QWidget*>{cellule(c.value(QStringLiteral("numero")).toString(), parent),
                               cellule(texteOu(c.value(QStringLiteral("type")), QStringLiteral("chambre")), parent),
                               cellule(etageAffiche(c), parent), cellule(capacite(c), parent), puce, boutons};
    };
    _liste->remplir(int(chambres.size()), carte,
                    {QStringLiteral("Numéro"), QStringLiteral("Type"), QStringLiteral("Étage"), QStringLiteral("Capacité"),
                     QStringLiteral("Statut"), QStringLiteral("Actions")},
                    cellules);
}

QCoro::Task<> HotelChambresScreen::_load()
{
    QPointer<HotelChambresScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // Each call takes the next number, and only the latest may write to the screen. If the counter
    // stands at 4 and two refreshes overlap, they take 5 and 6; when the first comes back it finds
    // 6 and leaves without a trace.
    const int generation = ++_generation;
    _loading = true;
    _cadre.pages->setCurrentIndex(0);
    Lignes chambres;
    try {
        chambres = co_await service.getChambres();
    } catch (const SqliteErreur& e) {
        // The pointer is tested first because _generation is a member and cannot be read once the
        // screen is gone. An outdated failure also leaves _loading set, as the newer call is still
        // waiting.
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, messageEchecBase(e, QStringLiteral("Les chambres n'ont pas pu être chargées.")));
        co_return;
    } catch (const std::exception& e) {
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
    _chambres = chambres;
    _loading = false;
    remplir();
    // The cast gives both branches of the conditional one common type, since a QLabel pointer and
    // a ListeAdaptative pointer do not convert to each other.
    _cadre.pages->setCurrentWidget(_chambres.isEmpty() ? static_cast<QWidget*>(_aucune) : _liste);
}

// The room is taken by value because the coroutine outlives the click that started it; a reference
// could dangle while the form is open.
QCoro::Task<> HotelChambresScreen::_editer(QVariantMap chambre)
{
    QPointer<HotelChambresScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const bool nouvelle = chambre.isEmpty();
    auto* f = new hotel::FormulaireHotel(this, nouvelle ? QStringLiteral("Nouvelle chambre") : QStringLiteral("Modifier la chambre"),
                                         QStringLiteral("formulaireChambre"), QStringLiteral("enregistrerChambre"));
    QLineEdit* numero = f->ligne(QStringLiteral("Numéro / nom *"), QStringLiteral("numeroChambre"),
                                 chambre.value(QStringLiteral("numero")).toString());
    QComboBox* type = f->choix(QStringLiteral("Type"), QStringLiteral("typeChambre"), typesChambre,
                               texteOu(chambre.value(QStringLiteral("type")), QStringLiteral("chambre")));
    auto* rangee = new QWidget(f->panneau());
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* gauche = f->colonne(rangee);
    QWidget* droite = f->colonne(rangee);
    lr->addWidget(gauche, 1);
    lr->addWidget(droite, 1);
    // The last argument puts the field in its half of the row; the row itself is then added to the
    // form by hand.
    QLineEdit* etage = f->ligne(QStringLiteral("Étage"), QStringLiteral("etageChambre"), chambre.value(QStringLiteral("etage")).toString(), gauche);
    QLineEdit* cap = f->ligne(QStringLiteral("Capacité"), QStringLiteral("capaciteChambre"),
                              nouvelle ? QStringLiteral("1") : capacite(chambre), droite);
    // Only a hint to on-screen keyboards: other text can still be typed, hence the check in
    // valide.
    cap->setInputMethodHints(Qt::ImhDigitsOnly);
    f->champs()->addWidget(rangee);
    QComboBox* statut = f->choix(QStringLiteral("Statut"), QStringLiteral("statutChambre"), statutsChambre, statutAffiche(chambre));
    auto* libDescription = new QLabel(QStringLiteral("Description"), f->panneau());
    libDescription->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    auto* description = new QPlainTextEdit(chambre.value(QStringLiteral("description")).toString(), f->panneau());
    description->setObjectName(QStringLiteral("descriptionChambre"));
    description->setAccessibleName(QStringLiteral("Description"));
    // Tab moves on to the next field instead of inserting a tab in the description.
    description->setTabChangesFocus(true);
    // Two lines of text plus 16 pixels: a line spacing of 17 gives a height of 50.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 16);
    libDescription->setBuddy(description);
    f->champs()->addWidget(libDescription);
    f->champs()->addWidget(description);
    // A capacity is a whole number of guests; an empty one is a room for one.
    const nombres::ReglesSaisie reglesCapacite{.decimales = 0, .maximum = capaciteMaximale};
    // Shared by the check and the save, so both parse the same text.
    const auto capaciteTapee = [cap] { return cap->text().trimmed().isEmpty() ? QStringLiteral("1") : cap->text(); };
    // A blank number refuses the form without a message, while a capacity that does not read is
    // reported with the field's name. Blank capacity passes as 1; 1001 is over the maximum.
    f->valide = [f, numero, cap, capaciteTapee, reglesCapacite] {
        if (numero->text().trimmed().isEmpty()) return false;
        const nombres::Saisie s = nombres::lireSaisie(capaciteTapee(), reglesCapacite);
        if (!s) f->signaler(cap->accessibleName() + QStringLiteral(" : ") + s.erreur);
        return bool(s);
    };
    numero->setFocus();
    const bool confirme = co_await f->executer();
    // The values are read from the form's widgets only after this test, as they were created under
    // the screen.
    if (!confirme || !moi) co_return;
    // Same text and rules as in valide, so the value is a whole number of at most 1000 and the
    // cast loses nothing.
    const int capaciteLue = int(nombres::lireSaisie(capaciteTapee(), reglesCapacite).valeur);
    // A new room goes out with an empty iu, an edited one with its own. The form has no field for
    // id_tarif_defaut, so it is carried over from the row; leaving it out would drop it from the
    // record.
    const QVariantMap record{{QStringLiteral("iu"), chambre.value(QStringLiteral("iu")).toString()},
                             {QStringLiteral("numero"), numero->text().trimmed()},
                             {QStringLiteral("type"), type->currentText()},
                             {QStringLiteral("etage"), etage->text().trimmed()},
                             {QStringLiteral("capacite"), capaciteLue},
                             {QStringLiteral("statut"), statut->currentText()},
                             {QStringLiteral("description"), description->toPlainText().trimmed()},
                             {QStringLiteral("id_tarif_defaut"), nouvelle ? 0 : chambre.value(QStringLiteral("id_tarif_defaut"), 0).toInt()}};
    try {
        co_await service.saveChambre(record);
    } catch (const SqliteErreur& e) {
        // If the screen closed during the save, the failure is not displayed, as there is no
        // widget left to show it on.
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La chambre n'a pas été enregistrée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // Reached only when the save succeeded; after a failure the list stays as it was.
    if (moi) co_await _load();
}

QCoro::Task<> HotelChambresScreen::_supprimer(QVariantMap chambre)
{
    QPointer<HotelChambresScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const QString texte = QStringLiteral("Supprimer « ") + chambre.value(QStringLiteral("numero")).toString() + QStringLiteral(" » ?");
    // Nothing is deleted until the user agrees, and closing the screen during the question counts
    // as a refusal.
    const bool oui = co_await hotel::confirmerSuppressionHotel(this, texte);
    if (!oui || !moi) co_return;
    try {
        // The room is designated by its iu; its number served only to word the question.
        co_await service.deleteChambre(chambre.value(QStringLiteral("iu")).toString());
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La chambre n'a pas été supprimée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}
}
