/*
 * Shows a child's school years to a parent as a calendar card followed by one folding card per
 * enrolment. A load first shows the waiting page, then fetches the career in one request, and ends
 * by storing either the data or an error message. Drawing is kept apart from loading: the state
 * flags and lists are set first, and redessiner then picks the page and rebuilds the cards from
 * them. The same answer feeds both the calendar card and the PresenceConfig from which the
 * attendance figures of each year are computed. The coroutine can outlive the widget, so it checks
 * that the screen still exists after each wait.
 */
#include "ecole/parent_parcours_screen.h"
#include "components/icone.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zolt {

namespace {
// The style sheets of the header and of the progress bar write this same navy as #002060, so a new
// shade has to be entered there as well.
const QColor marine(0x00, 0x20, 0x60);
const QColor rougeParcours(0xC6, 0x28, 0x28);
const QColor grisParcours(0x75, 0x75, 0x75);

// A list of objects from an answer's member; anything but a list gives an empty one. A list
// holding something else than objects cannot be read: *lisible turns false.
QList<QVariantMap> listeParcours(const QJsonValue& v, bool* lisible)
{
    if (!v.isArray()) return {};
    if (!ParentApi::listeDObjets(v)) {
        *lisible = false;
        return {};
    }
    return ParentApi::lignes(v);
}

// A one-line label: a wrapped label inside the scrolled column would be squeezed by its layout.
QLabel* texteParcours(const QString& texte, QWidget* parent, const QString& style = {}, const QString& nom = {})
{
    auto* l = new QLabel(texte, parent);
    // Callers pass bare properties such as "color:grey;" and the selector is added here, so a
    // style that already holds braces would not parse.
    if (!style.isEmpty()) l->setStyleSheet(QStringLiteral("QLabel{") + style + QLatin1Char('}'));
    if (!nom.isEmpty()) l->setObjectName(nom);
    return l;
}

// A figure in bold colour above its grey caption.
QWidget* chiffreParcours(const QString& valeur, const QString& legende, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* w = new QWidget(parent);
    // The name goes on the outer widget, because the two labels inside are called "valeur" and
    // "legende" in every figure and can only be told apart through their parent.
    w->setObjectName(nom);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(4, 4, 4, 4);
    auto* v = texteParcours(valeur, w, QStringLiteral("font-size:18px;font-weight:bold;color:%1;").arg(couleur.name()), QStringLiteral("valeur"));
    v->setAlignment(Qt::AlignCenter);
    auto* c = texteParcours(legende, w, QStringLiteral("color:grey;"), QStringLiteral("legende"));
    c->setAlignment(Qt::AlignCenter);
    l->addWidget(v);
    l->addWidget(c);
    // The figure is read out as one phrase with the caption first, for example "Absences : 3".
    w->setAccessibleName(legende + QStringLiteral(" : ") + valeur);
    return w;
}

QWidget* rangeeIconeParcours(const QString& icone, const QColor& couleur, QLabel* texte)
{
    return ligneIcone(icone, 18, texte, couleur);
}
}

// The name and matricule are taken from the child's map once, here, and the map is not kept. A
// reload refreshes the career but not these two.
ParentParcoursScreen::ParentParcoursScreen(const QString& telephone, const QString& idm, const QString& ecole, const QVariantMap& enfant, QWidget* parent)
    : QWidget(parent), _telephone(telephone), _idm(idm), _ecole(ecole), _nom(parent_ui::nomEnfant(enfant)), _matricule(ParentApi::texte(enfant, "matricule"))
{
    setObjectName(QStringLiteral("ParentParcoursScreen"));
    // The order in which pages are added fixes the indexes used by redessiner: 0 for waiting, 1
    // for the error and 2 for the list. Inserting a page between them would show the wrong one.
    _pages = parent_ui::pagesAvecAttente(this, parent_ui::bandeauRetour(this, QStringLiteral("Parcours de l'élève")), QStringLiteral("chargementParcours"));
    _pages->addWidget(_errView());
    QWidget* colonne = nullptr;
    QScrollArea* defile = parent_ui::zoneCentree(_pages, 760, &colonne);
    defile->setObjectName(QStringLiteral("listeParcours"));
    _pages->addWidget(defile);
    _liste = new QVBoxLayout(colonne);
    _liste->setContentsMargins(0, 0, 0, 16);
    _liste->setSpacing(10);

    // The desktop's pull-down: the refresh key reloads the list while it shows.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // A load already under way must not be doubled, and on the error page the retry button does
    // this work, so the key acts only while the list is on screen.
    connect(f5, &QShortcut::activated, this, [this] {
        if (!_loading && _message.isEmpty()) _load();
    });
    // Drawing needs _texteMessage, created by _errView, and _liste, so both calls stay at the end
    // of the constructor. _load then runs at once up to its first real wait.
    redessiner();
    _load();
}

// Builds the page for a failed load. The label starts empty and is kept in _texteMessage, since
// redessiner fills it with the current message.
QWidget* ParentParcoursScreen::_errView()
{
    auto* w = new QWidget(_pages);
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    l->addWidget(etiquetteIcone(QStringLiteral("signal_wifi_off"), 56, QColor(0x9E, 0x9E, 0x9E), w), 0, Qt::AlignHCenter);
    _texteMessage = parent_ui::texteGris(QString(), w);
    _texteMessage->setObjectName(QStringLiteral("messageParcours"));
    l->addWidget(_texteMessage);
    auto* reessayer = parent_ui::bouton(QStringLiteral("Réessayer"), QStringLiteral("reessayer"), w);
    // The returned task is dropped on purpose of the signal: a QCoro coroutine runs on without
    // anyone holding its task.
    connect(reessayer, &QPushButton::clicked, this, [this] { _load(); });
    l->addWidget(reessayer, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

// Fetches and stores the career in one go. The new data replaces the old only when the request
// succeeded and all the lists were readable; otherwise the members keep their previous values and
// only the message changes, which puts the error page in front.
QCoro::Task<> ParentParcoursScreen::_load()
{
    // The parent may leave the screen while the request runs. A QPointer turns null when the
    // widget is destroyed, so it is tested after each co_await before any member is touched.
    QPointer<ParentParcoursScreen> moi(this);
    _loading = true;
    // Clearing the old message also matters for the end of the load: redessiner would otherwise
    // choose the error page after a successful retry.
    _message.clear();
    redessiner();
    const ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_parcours_enfant"), _telephone, _idm, _matricule);
    if (!moi) co_return;
    const ReponseParent r = co_await ParentApi::appeler(champs, 25);
    if (!moi) co_return;
    if (r.succes()) {
        const QJsonObject& o = r.donnees;
        bool lisible = true;
        // The six lists share one flag, which only ever goes from true to false. One unreadable
        // list therefore rejects the whole answer, while a missing one merely counts as empty.
        const auto liste = [&](const char* cle) { return listeParcours(o.value(QLatin1String(cle)), &lisible); };
        QList<QVariantMap> inscriptions = liste("inscriptions"), presences = liste("presences"), horaires = liste("horaires"),
                           feries = liste("feries"), vacances = liste("vacances"), annees = liste("annees");
        if (lisible) {
            _inscriptions = std::move(inscriptions);
            _presences = std::move(presences);
            const QJsonValue frais = o.value(QStringLiteral("frais_resume"));
            // Fees are looked up by school year in this object. Any other kind of value means no
            // fees and, unlike a malformed list, does not reject the answer.
            _fraisResume = frais.isObject() ? frais.toObject() : QJsonObject();
            // These copies must be taken before the next statement moves the lists away. The
            // screen keeps its own holidays for the calendar card, while the timetable and the
            // year bounds go only into _calendrier.
            _feries = feries;
            _vacances = vacances;
            _calendrier = PresenceConfig(std::move(horaires), std::move(feries), std::move(vacances), std::move(annees));
        } else {
            _message = texte_parent::connexion;
        }
    } else {
        _message = r.texteEchec(texte_parent::erreur, texte_parent::connexion);
    }
    // The flag has to fall before the redraw, because redessiner shows the waiting page for as
    // long as it is true.
    _loading = false;
    redessiner();
}

StatsAnneeParent ParentParcoursScreen::_stats(const QString& annee, const QString& classe) const
{
    // The clock is read at each call, so the figures follow the moment of drawing and not that of
    // the download.
    return parcours_parent::statsAnnee(_calendrier, _presences, annee, classe, Horloge::maintenant());
}

// Brings the whole screen in line with the state. Loading wins over a message, and a message wins
// over the list. The cards are thrown away and rebuilt each time, so a card the user opened or
// closed goes back to its initial state after a reload.
void ParentParcoursScreen::redessiner()
{
    _pages->setCurrentIndex(_loading ? 0 : !_message.isEmpty() ? 1 : 2);
    _texteMessage->setText(_message);
    parent_ui::vider(_liste);
    if (_loading || !_message.isEmpty()) return;
    _liste->addWidget(_entete());
    // The calendar card is null when the school has nothing to list, and the layout must not be
    // given a null widget.
    if (QWidget* c = _calendrierCard()) _liste->addWidget(c);
    // Only the first enrolment starts open. The cards keep the order of the answer, as nothing
    // sorts them here.
    for (int i = 0; i < _inscriptions.size(); ++i) _liste->addWidget(_anneeCard(_inscriptions[i], i == 0));
    if (_inscriptions.isEmpty()) {
        auto* vide = parent_ui::texteGris(QStringLiteral("Aucune année enregistrée pour cet élève."), nullptr);
        vide->setObjectName(QStringLiteral("aucuneAnnee"));
        vide->setMargin(24);
        _liste->addWidget(vide);
    }
    _liste->addStretch();
}

QWidget* ParentParcoursScreen::_entete()
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("enteteParcours"));
    // The selector names this frame alone, so the background and the rounded corners do not pass
    // on to the labels inside, which are frames too in Qt.
    f->setStyleSheet(QStringLiteral("QFrame#enteteParcours{background:#002060;border-radius:12px;}"));
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(16, 14, 16, 14);
    auto* icone = etiquetteIcone(QStringLiteral("person"), 40, Qt::white, f);
    icone->setObjectName(QStringLiteral("avatarParcours"));
    l->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteParcours(_nom, f, QStringLiteral("color:white;font-weight:bold;font-size:16px;"), QStringLiteral("nomEleve")));
    textes->addWidget(texteParcours(_ecole + QStringLiteral("  •  Matricule ") + _matricule, f, QStringLiteral("color:white;"), QStringLiteral("ecoleMatricule")));
    l->addLayout(textes, 1);
    return f;
}

// Wraps a title and a body in a card with a toggle button. Both widgets are handed over: they end
// up as children of the card and die with it. The name also serves in the style selector, so it
// has to be a plain identifier such as "carteAnnee".
QWidget* ParentParcoursScreen::carteDepliable(QWidget* tete, QWidget* contenu, bool ouverte, const QString& nom)
{
    auto* carte = new QFrame;
    carte->setObjectName(nom);
    carte->setStyleSheet(QStringLiteral("QFrame#%1{background:white;border:1px solid #E0E0E0;border-radius:12px;}").arg(nom));
    auto* l = new QVBoxLayout(carte);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(tete, 1);
    auto* bascule = new QToolButton(carte);
    bascule->setObjectName(QStringLiteral("bascule"));
    bascule->setCheckable(true);
    bascule->setChecked(ouverte);
    bascule->setAutoRaise(true);
    bascule->setAccessibleName(QStringLiteral("Ouvrir ou fermer"));
    poserIcone(bascule, ouverte ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    ligne->addWidget(bascule, 0, Qt::AlignTop);
    // Adding the row to the card's layout is what makes the card the parent of tete, and
    // eventFilter relies on that link to find the button.
    l->addLayout(ligne);
    contenu->setParent(carte);
    contenu->setObjectName(QStringLiteral("contenu"));
    // Visibility is set after setParent because changing the parent hides a widget. Set earlier,
    // an open body would be lost, or would briefly be a window of its own.
    contenu->setVisible(ouverte);
    l->addWidget(contenu);
    // The body is the context of the connection, so the lambda is disconnected when the body is
    // destroyed and cannot reach a dead pointer through it.
    connect(bascule, &QToolButton::toggled, contenu, [bascule, contenu](bool ouvert) {
        contenu->setVisible(ouvert);
        poserIcone(bascule, ouvert ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    });
    // A click anywhere on the title opens or closes the card too.
    tete->setProperty("carteDepliable", true);
    tete->installEventFilter(this);
    return carte;
}

// Turns a mouse release on a card's title into a toggle of its button, which then runs the handler
// connected in carteDepliable. The button sits beside the title and not inside it, so clicking the
// button does not pass here and toggle twice. The event is still handed on to the base class.
bool ParentParcoursScreen::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::MouseButtonRelease && objet->property("carteDepliable").toBool())
        if (auto* carte = qobject_cast<QWidget*>(objet)->parentWidget())
            if (auto* b = carte->findChild<QToolButton*>(QStringLiteral("bascule"), Qt::FindDirectChildrenOnly)) b->toggle();
    return QWidget::eventFilter(objet, evenement);
}

// Builds the folded card of holidays, or returns null when no row is left after filtering. It
// works on copies: _feries and _vacances stay as received.
QWidget* ParentParcoursScreen::_calendrierCard()
{
    const auto vivants = [](QList<QVariantMap> lignes, const char* cleTri) {
        // Rows whose status is "1" are left out, both from the lines and from the counts in the
        // subtitle.
        lignes.erase(std::remove_if(lignes.begin(), lignes.end(), [](const QVariantMap& l) { return ParentApi::texte(l, "status") == QLatin1String("1"); }),
                     lignes.end());
        // Dates are compared as text, which follows the calendar when they are written year first:
        // "2025-01-01" comes before "2025-04-21". Rows with equal dates keep the order of the
        // answer.
        std::stable_sort(lignes.begin(), lignes.end(),
                         [cleTri](const QVariantMap& a, const QVariantMap& b) { return ParentApi::texte(a, cleTri) < ParentApi::texte(b, cleTri); });
        return lignes;
    };
    const QList<QVariantMap> feries = vivants(_feries, "date_ferie"), vacances = vivants(_vacances, "date_debut");
    if (feries.isEmpty() && vacances.isEmpty()) return nullptr;

    auto* tete = new QWidget;
    auto* lt = new QHBoxLayout(tete);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(etiquetteIcone(QStringLiteral("event"), 24, marine, tete), 0, Qt::AlignTop);
    auto* titres = new QVBoxLayout;
    titres->addWidget(texteParcours(QStringLiteral("Calendrier de l'école"), tete, QStringLiteral("font-weight:bold;")));
    titres->addWidget(texteParcours(QString::number(vacances.size()) + QStringLiteral(" période(s) de congé  •  ") + QString::number(feries.size())
                                        + QStringLiteral(" jour(s) férié(s)"),
                                    tete, QStringLiteral("color:grey;"), QStringLiteral("sousTitreCalendrier")));
    lt->addLayout(titres, 1);

    auto* contenu = new QWidget;
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(0, 0, 0, 0);
    const QString styleTitre = QStringLiteral("font-weight:bold;margin-top:6px;");
    const auto suffixe = [](const QVariantMap& ligne) {
        const QString lib = parcours_parent::libelleFerieVacances(ligne);
        // The dash belongs to the label, so a holiday without one shows its dates and nothing
        // after them.
        return lib.isEmpty() ? QString() : QStringLiteral("  —  ") + lib;
    };
    if (!vacances.isEmpty()) {
        l->addWidget(texteParcours(QStringLiteral("Vacances & congés"), contenu, styleTitre));
        for (const QVariantMap& v : vacances) {
            auto* t = texteParcours(QStringLiteral("Du ") + ParentApi::texte(v, "date_debut") + QStringLiteral(" au ") + ParentApi::texte(v, "date_fin") + suffixe(v),
                                    contenu, {}, QStringLiteral("ligneVacances"));
            l->addWidget(rangeeIconeParcours(QStringLiteral("beach_access"), QColor(0x00, 0x79, 0x6B), t));
        }
    }
    if (!feries.isEmpty()) {
        l->addWidget(texteParcours(QStringLiteral("Jours fériés"), contenu, styleTitre));
        for (const QVariantMap& f : feries) {
            // The row needs its own widget so that the yearly badge can stand beside the text. The
            // text takes the stretch, which pushes the badge to the right edge.
            auto* rangee = new QWidget(contenu);
            auto* lr = new QHBoxLayout(rangee);
            lr->setContentsMargins(0, 0, 0, 0);
            auto* t = texteParcours(ParentApi::texte(f, "date_ferie") + suffixe(f), rangee, {}, QStringLiteral("ligneFerie"));
            lr->addWidget(rangeeIconeParcours(QStringLiteral("flag"), rougeParcours, t), 1);
            if (ParentApi::texte(f, "annuel") == QLatin1String("1")) {
                auto* badge = parent_ui::puce(QStringLiteral("chaque année"), rougeParcours, rangee);
                badge->setObjectName(QStringLiteral("badgeAnnuel"));
                lr->addWidget(badge);
            }
            l->addWidget(rangee);
        }
    }
    return carteDepliable(tete, contenu, false, QStringLiteral("carteCalendrier"));
}

// Builds the card of one enrolment: class, status and mention stay visible in the title, while
// progress, attendance and fees go in the folding body. The year and class read from the row
// select the statistics, and the year alone selects the fees, so two enrolments in the same year
// list the same fees.
QWidget* ParentParcoursScreen::_anneeCard(const QVariantMap& inscription, bool ouverte)
{
    const QString annee = ParentApi::texte(inscription, "annee_scolaire"), classe = ParentApi::texte(inscription, "classe"),
                  statut = ParentApi::texte(inscription, "statut");
    const StatsAnneeParent s = _stats(annee, classe);

    auto* tete = new QWidget;
    auto* lt = new QVBoxLayout(tete);
    lt->setContentsMargins(0, 0, 0, 0);
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->addWidget(texteParcours(QStringLiteral("Année ") + annee, tete, QStringLiteral("font-weight:bold;font-size:15px;"), QStringLiteral("titreAnnee")), 1);
    auto* puceClasse = parent_ui::puce(classe.isEmpty() ? QStringLiteral("—") : classe, marine, tete);
    puceClasse->setObjectName(QStringLiteral("puceClasse"));
    ligneTitre->addWidget(puceClasse);
    lt->addLayout(ligneTitre);
    auto* puces = new QHBoxLayout;
    if (!statut.isEmpty()) {
        auto* p = parent_ui::puce(statut, parent_ui::bleuGris, tete);
        p->setObjectName(QStringLiteral("puceStatut"));
        puces->addWidget(p);
    }
    auto* mention = parent_ui::puce(s.mention, parcours_parent::couleurMention(s.mention), tete);
    mention->setObjectName(QStringLiteral("puceMention"));
    puces->addWidget(mention);
    puces->addStretch();
    lt->addLayout(puces);

    auto* contenu = new QWidget;
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(0, 4, 0, 0);
    // Progress is drawn only when the year's bounds are known and it has open days; the second
    // test also protects the division below.
    if (s.bornesConnues && s.ouvresAnnee > 0) {
        QString texte = QStringLiteral("Progression : %1/%2 jours").arg(s.ouvres).arg(s.ouvresAnnee);
        if (s.moisRestants > 0 || s.joursRestants > 0)
            texte += QStringLiteral("  •  il reste %1 mois %2 j").arg(s.moisRestants).arg(s.joursRestants);
        l->addWidget(rangeeIconeParcours(QStringLiteral("timeline"), marine, texteParcours(texte, contenu, {}, QStringLiteral("progression"))));
        auto* barre = new QProgressBar(contenu);
        barre->setObjectName(QStringLiteral("barreProgression"));
        barre->setRange(0, 1000);
        // The bar counts in thousandths: 45 open days out of 180 give 1000 * 45 / 180 = 250. The
        // 1000.0 keeps the division from being done on integers, and the clamp holds the bar
        // within its range if the days passed exceed the total.
        barre->setValue(std::clamp(int(1000.0 * s.ouvres / s.ouvresAnnee), 0, 1000));
        barre->setTextVisible(false);
        barre->setFixedHeight(6);
        barre->setStyleSheet(QStringLiteral("QProgressBar{background:#E0E0E0;border:none;border-radius:3px;}"
                                            "QProgressBar::chunk{background:#002060;border-radius:3px;}"));
        l->addWidget(barre);
    }
    auto* chiffres = new QHBoxLayout;
    chiffres->addWidget(chiffreParcours(QString::number(s.presents), QStringLiteral("Présences"), parent_ui::vert, QStringLiteral("statPresences"), contenu));
    chiffres->addWidget(chiffreParcours(QString::number(s.absents), QStringLiteral("Absences"), rougeParcours, QStringLiteral("statAbsences"), contenu));
    chiffres->addWidget(
        chiffreParcours(QString::number(s.retardMoyen) + QStringLiteral(" min"), QStringLiteral("Retard moy."), parent_ui::orange, QStringLiteral("statRetard"), contenu));
    l->addLayout(chiffres);
    l->addWidget(texteParcours(QStringLiteral("Frais"), contenu, QStringLiteral("font-weight:bold;margin-top:6px;")));
    // A year without fees yields an undefined value, which fails the array test below and ends as
    // a dash.
    const QJsonValue frais = _fraisResume.value(annee);
    int lignes = 0;
    if (frais.isArray())
        for (const QJsonValue& v : frais.toArray())
            if (v.isObject()) {
                l->addWidget(_fraisLigne(v.toObject()));
                // Only lines really drawn are counted, so an array that is empty or holds no
                // object also ends with the dash.
                ++lignes;
            }
    if (lignes == 0) l->addWidget(texteParcours(QStringLiteral("—"), contenu, QStringLiteral("color:grey;"), QStringLiteral("aucunFrais")));

    QWidget* carte = carteDepliable(tete, contenu, ouverte, QStringLiteral("carteAnnee"));
    carte->setAccessibleName(QStringLiteral("Année ") + annee);
    return carte;
}

// Lays out one fee: its label with the balance, an optional discount line, then the due and paid
// amounts. The widget has no parent yet and gets one when the caller adds it to a layout.
QWidget* ParentParcoursScreen::_fraisLigne(const QJsonObject& ligne)
{
    const double du = ParentApi::montant(ligne.value(QStringLiteral("du"))), paye = ParentApi::montant(ligne.value(QStringLiteral("paye")));
    const QJsonValue solde = ligne.value(QStringLiteral("solde"));
    const bool soldeDonne = !solde.isUndefined() && !solde.isNull();
    // A balance sent by the server wins over the subtraction, even when it is zero. With 300 due
    // and 120 paid, a missing or null balance gives 180, while a given balance of 0 shows 0.
    const double reste = soldeDonne ? ParentApi::montant(solde) : du - paye;
    const QString devise = ParentApi::texte(ligne.value(QStringLiteral("devise")));
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("ligneFrais"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(2);
    auto* haut = new QHBoxLayout;
    haut->addWidget(texteParcours(ParentApi::texte(ligne.value(QStringLiteral("libelle"))), w, QStringLiteral("font-weight:600;"), QStringLiteral("libelleFrais")), 1);
    // Whether anything is left to pay is asked of nombres::depasse together with the currency, not
    // decided by a bare comparison with zero.
    const QColor couleur = nombres::depasse(reste, 0, devise) ? parent_ui::orange : parent_ui::vert;
    auto* resteTexte = texteParcours(QStringLiteral("Reste ") + ParentApi::deuxDecimales(reste) + QLatin1Char(' ') + devise, w,
                                     QStringLiteral("font-weight:bold;color:%1;").arg(couleur.name()), QStringLiteral("resteFrais"));
    haut->addWidget(resteTexte);
    l->addLayout(haut);
    const QString remise = ParentApi::texte(ligne.value(QStringLiteral("remise")));
    // The full price appears only along with a discount. Without the full price the discount text
    // stands alone.
    if (!remise.isEmpty()) {
        const QJsonValue plein = ligne.value(QStringLiteral("plein"));
        QString texte = remise;
        if (!plein.isUndefined() && !plein.isNull())
            texte = QStringLiteral("Plein ") + ParentApi::deuxDecimales(ParentApi::montant(plein)) + QLatin1Char(' ') + devise + QStringLiteral("  •  ") + remise;
        l->addWidget(texteParcours(texte, w, QStringLiteral("color:#9575CD;"), QStringLiteral("remiseFrais")));
    }
    l->addWidget(texteParcours(QStringLiteral("Dû ") + ParentApi::deuxDecimales(du) + QStringLiteral("  •  Payé ") + ParentApi::deuxDecimales(paye) + QLatin1Char(' ')
                                   + devise,
                               w, QStringLiteral("color:grey;"), QStringLiteral("duPayeFrais")));
    return w;
}
}
