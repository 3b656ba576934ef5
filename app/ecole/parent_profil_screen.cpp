/*
 * Lets a parent read and change the guardian's name and e-mail address. The form is built once and
 * then filled by _load, while _save sends the two fields back and leaves the screen on success.
 * Both coroutines change the state members first and call redessiner afterwards, which alone
 * decides the visible page, the status line and the state of the button. Both also check after
 * each wait that the screen still exists.
 */
#include "ecole/parent_profil_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

ParentProfilScreen::ParentProfilScreen(const QString& telephone, QWidget* parent)
    : QWidget(parent), _telephone(telephone), _couleur(parent_ui::bleuGris)
{
    setObjectName(QStringLiteral("ParentProfilScreen"));
    _pages = parent_ui::pagesAvecAttente(this, parent_ui::bandeauRetour(this, QStringLiteral("Mon profil")), QStringLiteral("chargementProfil"));

    auto* page = new QWidget(_pages);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    QWidget* colonne = nullptr;
    lp->addWidget(parent_ui::zoneCentree(page, 520, &colonne));
    auto* lc = new QVBoxLayout(colonne);
    lc->setSpacing(10);
    auto* avatar = new QLabel(colonne);
    poserIcone(avatar, QStringLiteral("account_circle"), 72, QColor(0x0D, 0x47, 0xA1));
    lc->addWidget(avatar, 0, Qt::AlignHCenter);
    // Adds one labelled field to the column and returns it. The caption serves three times: as the
    // visible label, as the accessible name and as the text given with the icon. The buddy link
    // ties the label to its field for keyboard and assistive use.
    auto champ = [&](const QString& etiquette, const QString& nom, const QString& icone) {
        auto* et = new QLabel(etiquette, colonne);
        lc->addWidget(et);
        auto* c = new QLineEdit(colonne);
        c->setObjectName(nom);
        c->setAccessibleName(etiquette);
        actionChamp(c, zolt::icone(icone), BordChamp::Debut, etiquette);
        et->setBuddy(c);
        lc->addWidget(c);
        return c;
    };
    _nom = champ(QStringLiteral("Nom du tuteur"), QStringLiteral("nomTuteur"), QStringLiteral("badge"));
    _email = champ(QStringLiteral("Adresse email"), QStringLiteral("emailTuteur"), QStringLiteral("email"));
    _email->setPlaceholderText(QStringLiteral("exemple@gmail.com"));
    QLineEdit* tel = champ(QStringLiteral("Téléphone (identité, non modifiable)"), QStringLiteral("telephoneTuteur"), QStringLiteral("phone"));
    // This field is for display only and no pointer to it is kept: the requests send _telephone,
    // never the text shown here.
    tel->setText(telephone);
    tel->setReadOnly(true);
    tel->setStyleSheet(QStringLiteral("background:#EEEEEE;"));
    _texteStatut = new QLabel(colonne);
    _texteStatut->setObjectName(QStringLiteral("statutProfil"));
    _texteStatut->setWordWrap(true);
    lc->addWidget(_texteStatut);
    _enregistrer = parent_ui::bouton(QStringLiteral("Enregistrer"), QStringLiteral("enregistrer"), colonne,
                                     QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:10px;font-weight:bold;}"
                                                    "QPushButton:disabled{background:#90A4AE;}"));
    poserIcone(_enregistrer, QStringLiteral("save"), Qt::white);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _save(); });
    lc->addWidget(_enregistrer);
    lc->addStretch();
    _pages->addWidget(page);
    // The first draw uses the status label and the button, so it can only come once both exist.
    redessiner();
    _load();
}

// Applies the state to the widgets. The status line is hidden when empty so that it takes no room,
// and the button is disabled while a save runs.
void ParentProfilScreen::redessiner()
{
    _pages->setCurrentIndex(_loading ? 0 : 1);
    _texteStatut->setVisible(!_statut.isEmpty());
    _texteStatut->setText(_statut);
    _texteStatut->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(_couleur.name()));
    _enregistrer->setEnabled(!_saving);
    _enregistrer->setText(_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
}

QCoro::Task<> ParentProfilScreen::_load()
{
    // Becomes null if the screen is closed during a wait, in which case the coroutine ends without
    // touching any member.
    QPointer<ParentProfilScreen> moi(this);
    _loading = true;
    redessiner();
    const ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_profil"), _telephone);
    if (!moi) co_return;
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        // The fields are overwritten only by a successful answer.
        _nom->setText(ParentApi::texte(r.donnees.value(QStringLiteral("nom"))));
        _email->setText(ParentApi::texte(r.donnees.value(QStringLiteral("email"))));
    }
    _loading = false;
    redessiner();
}

// Checks and sends the form. Only the name is required; the e-mail address may be empty and its
// form is not checked here.
QCoro::Task<> ParentProfilScreen::_save()
{
    // The method is public and can be called without the button, so the disabled button alone
    // would not prevent a second save.
    if (_saving) co_return;
    QPointer<ParentProfilScreen> moi(this);
    // The values are read before the first wait, so what is typed while the request is being
    // prepared is not part of it. Trimming first makes a name of spaces count as empty.
    const QString nom = _nom->text().trimmed(), email = _email->text().trimmed();
    if (nom.isEmpty()) {
        _statut = QStringLiteral("Veuillez saisir votre nom.");
        _couleur = parent_ui::orange;
        redessiner();
        co_return;
    }
    _saving = true;
    _statut.clear();
    redessiner();
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("save_profil"), _telephone);
    if (!moi) co_return;
    // The profile's own fields are added to those champsEspace prepares for the action.
    champs.append(qMakePair(QStringLiteral("nom"), nom));
    champs.append(qMakePair(QStringLiteral("email"), email));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20, true);
    if (!moi) co_return;
    if (r.succes()) {
        BarreMessage::afficher(this, QStringLiteral("Profil enregistré."), BarreMessage::vert(), 4000);
        // The screen is popped only while it is the current one; otherwise the pop would close
        // whatever had been opened above it.
        if (auto* n = navigateurDe(this); n && ecranCourant(this)) n->pop();
        co_return;
    }
    _statut = r.texteEchec(QStringLiteral("Enregistrement impossible."), texte_parent::connexionReessayez);
    _couleur = QColor(0xC6, 0x28, 0x28);
    // Released before the redraw, so that the button becomes usable again for another try.
    _saving = false;
    redessiner();
}
}
