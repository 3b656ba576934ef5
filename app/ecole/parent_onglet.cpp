/*
 * Builds the parents' sign-in tab and leads from it to the parents' screens. The constructor
 * creates the widgets once, then _loadSaved() reads a stored number without blocking the form.
 * What is visible follows from _modeEmail and _savedTel, so code that changes either calls
 * redessiner() afterwards. A typed telephone or address is checked first, while the stored number
 * is used as it is. These paths end in ouvrir(), which closes the sheet before pushing the new
 * screen, so nothing of the tab may be used after that call.
 */
#include "ecole/parent_onglet.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/parent_api.h"
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolt {

// Counts digits wherever they stand, so spaces, dots and a leading plus do no harm: "+243 812 345
// 678" holds 12 digits and passes, "0812 345" holds 7 and fails.
bool telephoneParentValide(const QString& saisie)
{
    int chiffres = 0;
    for (const QChar c : saisie)
        if (c.isDigit()) ++chiffres;
    return chiffres >= 9;
}

bool emailParentValide(const QString& saisie)
{
    static const QRegularExpression motif(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return motif.match(saisie.trimmed()).hasMatch();
}

namespace {
QLabel* etiquetteParent(const QString& texte, QWidget* parent, const char* style = nullptr)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (style) l->setStyleSheet(QString::fromLatin1(style));
    return l;
}
}

ParentTabView::ParentTabView(std::function<void()> fermerFeuille, QWidget* ecran, QWidget* parent)
    : QWidget(parent), _fermer(std::move(fermerFeuille)), _ecran(ecran)
{
    setObjectName(QStringLiteral("_ParentTabView"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(18, 14, 18, 24);
    l->setSpacing(10);
    l->addWidget(new Logo(56, this), 0, Qt::AlignHCenter);
    auto* titre = etiquetteParent(QStringLiteral("Espace Parent"), this, "color:#002060;font-size:18px;font-weight:bold;");
    titre->setAlignment(Qt::AlignHCenter);
    l->addWidget(titre);
    auto* intro = etiquetteParent(QStringLiteral("Vos enfants étudient dans une école qui utilise ZOLT ? Connectez-vous pour suivre leurs activités "
                                                 "en temps réel : historique des paiements, communiqués, présence, conduite, cotation…"),
                                  this, "color:#555;");
    intro->setAlignment(Qt::AlignHCenter);
    l->addWidget(intro);

    _boiteSauvee = new QFrame(this);
    _boiteSauvee->setObjectName(QStringLiteral("connexionEnregistree"));
    // The selector names this one frame. A bare border rule would also reach the text inside,
    // since a QLabel is itself a QFrame.
    _boiteSauvee->setStyleSheet(QStringLiteral("QFrame#connexionEnregistree{background:rgba(46,125,50,25);border:1px solid rgba(46,125,50,90);"
                                               "border-radius:10px;}"));
    auto* lb = new QVBoxLayout(_boiteSauvee);
    _texteSauve = etiquetteParent(QString(), _boiteSauvee, "color:#1B5E20;");
    _texteSauve->setObjectName(QStringLiteral("texteConnexionEnregistree"));
    lb->addWidget(_texteSauve);
    auto* continuer = new QPushButton(QStringLiteral("Continuer"), _boiteSauvee);
    continuer->setObjectName(QStringLiteral("continuerConnexion"));
    continuer->setAccessibleName(continuer->text());
    continuer->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;border-radius:8px;padding:8px;font-weight:bold;}"));
    connect(continuer, &QPushButton::clicked, this, &ParentTabView::_continueSaved);
    lb->addWidget(continuer);
    auto* autre = new QPushButton(QStringLiteral("Utiliser un autre numéro"), _boiteSauvee);
    autre->setObjectName(QStringLiteral("autreNumero"));
    autre->setAccessibleName(autre->text());
    autre->setFlat(true);
    // Forgets the number in this tab alone: the stored sign-in is not touched, and the telephone
    // field keeps its text for the parent to edit.
    connect(autre, &QPushButton::clicked, this, [this] {
        _savedTel.clear();
        redessiner();
    });
    lb->addWidget(autre, 0, Qt::AlignHCenter);
    l->addWidget(_boiteSauvee);

    auto* puces = new QHBoxLayout;
    // A button group is exclusive by default, so checking one chip unchecks the other;
    // setModeEmail() relies on this and checks just the chip it wants.
    auto* groupe = new QButtonGroup(this);
    _puceTel = new QPushButton(QStringLiteral("Téléphone"), this);
    _puceTel->setObjectName(QStringLiteral("modeTelephone"));
    _puceEmail = new QPushButton(QStringLiteral("Email"), this);
    _puceEmail->setObjectName(QStringLiteral("modeEmail"));
    for (auto* p : {_puceTel, _puceEmail}) {
        p->setCheckable(true);
        p->setAccessibleName(p->text());
        p->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:14px;padding:4px 14px;}"
                                        "QPushButton:checked{background:rgba(0,32,96,30);border-color:#002060;color:#002060;}"));
        groupe->addButton(p);
        puces->addWidget(p);
    }
    puces->addStretch();
    _puceTel->setChecked(true);
    // Connected to clicked, which setChecked() does not emit, so setModeEmail() can check a chip
    // without calling itself again.
    connect(_puceTel, &QPushButton::clicked, this, [this] { setModeEmail(false); });
    connect(_puceEmail, &QPushButton::clicked, this, [this] { setModeEmail(true); });
    l->addLayout(puces);

    _blocTel = new QWidget(this);
    auto* lt = new QVBoxLayout(_blocTel);
    lt->setContentsMargins(0, 0, 0, 0);
    auto* et = etiquetteParent(QStringLiteral("Votre numéro de téléphone"), _blocTel);
    lt->addWidget(et);
    _telCtrl = new QLineEdit(_blocTel);
    _telCtrl->setObjectName(QStringLiteral("_telCtrl"));
    _telCtrl->setPlaceholderText(QStringLiteral("Le numéro communiqué à l'école"));
    _telCtrl->setAccessibleName(et->text());
    _telCtrl->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    et->setBuddy(_telCtrl);
    lt->addWidget(_telCtrl);
    l->addWidget(_blocTel);

    _blocEmail = new QWidget(this);
    auto* le = new QVBoxLayout(_blocEmail);
    le->setContentsMargins(0, 0, 0, 0);
    auto* ee = etiquetteParent(QStringLiteral("Votre adresse email"), _blocEmail);
    le->addWidget(ee);
    _emailCtrl = new QLineEdit(_blocEmail);
    _emailCtrl->setObjectName(QStringLiteral("_emailCtrl"));
    _emailCtrl->setPlaceholderText(QStringLiteral("L'email communiqué à l'école"));
    _emailCtrl->setAccessibleName(ee->text());
    _emailCtrl->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    ee->setBuddy(_emailCtrl);
    le->addWidget(_emailCtrl);
    le->addWidget(etiquetteParent(QStringLiteral("Vous recevrez un code de connexion (gratuit) par email."), _blocEmail, "color:grey;font-size:11px;"));
    l->addWidget(_blocEmail);

    auto* voir = new QPushButton(QStringLiteral("Voir mes enfants"), this);
    voir->setObjectName(QStringLiteral("voirMesEnfants"));
    voir->setAccessibleName(voir->text());
    voir->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:9px;font-weight:bold;}"));
    // One button serves both modes and reads the mode at the click. The return key needs no such
    // test, as each field is wired to its own path.
    connect(voir, &QPushButton::clicked, this, [this] { _modeEmail ? _continueEmail() : _continue(); });
    connect(_telCtrl, &QLineEdit::returnPressed, this, &ParentTabView::_continue);
    connect(_emailCtrl, &QLineEdit::returnPressed, this, &ParentTabView::_continueEmail);
    l->addWidget(voir);

    auto* securite = new QHBoxLayout;
    auto* cadenas = new QLabel(this);
    cadenas->setPixmap(pixmapIcone(QStringLiteral("lock"), 16, QColor(QStringLiteral("#607D8B"))));
    securite->addWidget(cadenas);
    securite->addWidget(etiquetteParent(QStringLiteral("Accès sécurisé : vous ne verrez que vos propres enfants."), this, "color:#607D8B;font-size:11px;"), 1);
    l->addLayout(securite);
    l->addStretch();
    // Has to come after all the widgets exist, since it sets the visibility of both blocks and of
    // the saved box. It gives the form its first state, which _loadSaved() then updates if a
    // number is stored.
    redessiner();
    _loadSaved();
}

QCoro::Task<> ParentTabView::_loadSaved()
{
    // The tab can be closed while the stored sign-in is being read. The guarded pointer turns null
    // then, and the coroutine leaves before touching a member.
    QPointer<ParentTabView> moi(this);
    const QString tel = co_await ParentApi::connexionEnregistree();
    if (!moi) co_return;
    // Set before the test for an empty number, so that charge() also becomes true when no sign-in
    // is stored.
    _charge = true;
    if (tel.isEmpty()) co_return;
    _savedTel = tel;
    _telCtrl->setText(tel);
    redessiner();
}

// Also keeps the chips in step when the mode is set by code and not by a click.
void ParentTabView::setModeEmail(bool email)
{
    _modeEmail = email;
    (email ? _puceEmail : _puceTel)->setChecked(true);
    redessiner();
}

void ParentTabView::redessiner()
{
    _boiteSauvee->setVisible(!_savedTel.isEmpty());
    _texteSauve->setText(QStringLiteral("Vous êtes déjà connecté avec le ") + _savedTel + QStringLiteral("."));
    _blocTel->setVisible(!_modeEmail);
    _blocEmail->setVisible(_modeEmail);
}

void ParentTabView::ouvrir(const QString& nom, const QVariantMap& arguments)
{
    // Closing the sheet may destroy this tab, so the screen is copied to a local first and no
    // member is read after _fermer(). The copy is a guarded pointer because the screen itself may
    // be gone by then.
    QPointer<QWidget> ecran = _ecran;
    if (_fermer) _fermer();
    if (!ecran) return;
    QWidget* nouveau = creerEcran(nom, arguments);
    // The navigator takes the new screen; without one nobody would own it, so it is deleted here.
    if (auto* nav = navigateurDe(ecran)) nav->push(nouveau);
    else delete nouveau;
}

void ParentTabView::_continue()
{
    if (!telephoneParentValide(_telCtrl->text())) {
        BarreMessage::afficher(this, QStringLiteral("Entrez un numéro de téléphone valide (min. 9 chiffres)."), BarreMessage::orange(), 4000);
        return;
    }
    // Both keys are passed, the unused one empty, so the screen receives the same arguments from
    // either mode. The number goes as typed apart from outer blanks; it is not reduced to its
    // digits.
    ouvrir(QStringLiteral("ParentApprenantsScreen"),
           {{QStringLiteral("telephone"), _telCtrl->text().trimmed()}, {QStringLiteral("email"), QString()}});
}

void ParentTabView::_continueEmail()
{
    const QString email = _emailCtrl->text().trimmed();
    if (!emailParentValide(email)) {
        BarreMessage::afficher(this, QStringLiteral("Entrez une adresse email valide."), BarreMessage::orange(), 4000);
        return;
    }
    ouvrir(QStringLiteral("ParentApprenantsScreen"), {{QStringLiteral("telephone"), QString()}, {QStringLiteral("email"), email}});
}

// Skips the ParentApprenantsScreen step that a typed telephone or address goes through and opens
// the dashboard directly.
void ParentTabView::_continueSaved() { ouvrir(QStringLiteral("ParentDashboard"), {{QStringLiteral("telephone"), _savedTel}}); }

// Created without a parent widget: the caller has to place it in one, or delete it.
QWidget* creerOngletParent(std::function<void()> fermerFeuille, QWidget* ecran) { return new ParentTabView(std::move(fermerFeuille), ecran); }
}
