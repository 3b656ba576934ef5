/*
 * Builds the form that creates or edits a user, fills it from the given record, and sends the
 * result through the shared screen state. The constructor places the form inside a scrolling
 * sheet, and ouvrir shows that sheet. _telephone and _telValide follow the phone field through its
 * callback, while _switches links permission keys to their boxes; _save reads the other values
 * from the widgets. _save checks the input, marks the state and the button busy, waits for the
 * update or the creation, and closes the sheet on success only.
 */
#include "utilisateurs/user_form.h"
#include "services/texte_valeur.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/whatsapp_phone_field.h"
#include "services/sector_terms.h"
#include "utilisateurs/utilisateurs_service.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QLabel* titreSection(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setStyleSheet(QStringLiteral("color:#616161;font-weight:bold;font-size:12px;margin-top:8px;"));
    return l;
}

// The text serves as visible label, placeholder and accessible name, while `nom` is the object
// name by which the field can be found. The caller's layout receives the label line first, then
// the field.
QLineEdit* champ(QWidget* parent, QVBoxLayout* l, const QString& nom, const QString& libelle, const QString& icone)
{
    auto* e = new QLabel(libelle, parent);
    auto* c = new QLineEdit(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->setPlaceholderText(libelle);
    e->setBuddy(c);
    l->addWidget(ligneIcone(icone, 16, e));
    l->addWidget(c);
    return c;
}

// Selects the value, adding it first when the list does not offer it (a stored value is kept).
void choisirValeur(QComboBox* c, const QString& valeur)
{
    // The search goes by the item's data, not by the text shown, since the two differ for some
    // roles and for branches.
    int i = c->findData(valeur);
    if (i < 0 && !valeur.isEmpty()) {
        c->addItem(valeur, valeur);
        i = c->count() - 1;
    }
    // An empty value that is not in the list gives -1, raised here to the first entry. An unknown
    // "Dr" added to three titles gets index 3 and is selected.
    c->setCurrentIndex(qMax(0, i));
}
}

UserForm::UserForm(GestionUtilisateursScreenState& etat, std::optional<QVariantMap> user, QWidget* ecran)
    : QWidget(nullptr), _etat(etat), _user(std::move(user))
{
    setObjectName(QStringLiteral("UserForm"));
    // Without a user this map is empty, so the same reading code serves both modes and the
    // defaults apply.
    const QVariantMap u = _user.value_or(QVariantMap());
    _feuille = new FeuilleBas(ecran, 0.92, QStringLiteral("FeuilleUtilisateur"));
    auto* lf = new QVBoxLayout(_feuille->panneau());
    auto* poignee = new QFrame(_feuille->panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    lf->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* entete = new QHBoxLayout;
    auto* titre = new QLabel(edition() ? QStringLiteral("Modifier utilisateur") : QStringLiteral("Ajouter utilisateur"), _feuille->panneau());
    titre->setObjectName(QStringLiteral("titreFormulaire"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    entete->addWidget(titre, 1);
    auto* fermerBtn = new QToolButton(_feuille->panneau());
    fermerBtn->setObjectName(QStringLiteral("fermerFormulaire"));
    poserIcone(fermerBtn, QStringLiteral("close"));
    fermerBtn->setAccessibleName(QStringLiteral("Fermer"));
    fermerBtn->setToolTip(QStringLiteral("Fermer"));
    connect(fermerBtn, &QToolButton::clicked, this, [this] { fermer(); });
    entete->addWidget(fermerBtn);
    lf->addLayout(entete);

    auto* defilement = new QScrollArea(_feuille->panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The form starts without a parent and is placed in the scroll area here. setWidget gives that
    // area ownership, so the form is destroyed along with the sheet that contains it.
    setParent(defilement);
    defilement->setWidget(this);
    lf->addWidget(defilement, 1);

    auto* l = new QVBoxLayout(this);
    l->addWidget(titreSection(QStringLiteral("Informations de base"), this));
    auto* ligneNom = new QHBoxLayout;
    auto* colNom = new QVBoxLayout;
    _nom = champ(this, colNom, QStringLiteral("nom"), QStringLiteral("Nom et prénom"), QStringLiteral("person"));
    _nom->setText(texteOuVide(u.value(QStringLiteral("nom"))));
    ligneNom->addLayout(colNom, 3);
    auto* colCiv = new QVBoxLayout;
    auto* eCiv = new QLabel(QStringLiteral("Civilité"), this);
    _civilite = new QComboBox(this);
    _civilite->setObjectName(QStringLiteral("civilite"));
    _civilite->setAccessibleName(QStringLiteral("Civilité"));
    for (const char* c : {"Mr.", "Mme", "Mlle"}) _civilite->addItem(QString::fromUtf8(c), QString::fromUtf8(c));
    const QString civ = texteOuVide(u.value(QStringLiteral("civilite")));
    // A record without a title gets "Mr."; a stored title outside the three offered is added by
    // choisirValeur.
    choisirValeur(_civilite, civ.isEmpty() ? QStringLiteral("Mr.") : civ);
    eCiv->setBuddy(_civilite);
    colCiv->addWidget(eCiv);
    colCiv->addWidget(_civilite);
    ligneNom->addLayout(colCiv, 1);
    l->addLayout(ligneNom);

    _email = champ(this, l, QStringLiteral("email"), QStringLiteral("Email / Username"), QStringLiteral("email"));
    _email->setText(texteOuVide(u.value(QStringLiteral("username"))));
    // An administrator's login name stays as it is.
    _email->setReadOnly(edition() && texteOuVide(u.value(QStringLiteral("role"))) == QLatin1String("Admin"));

    // The label tells the two modes apart: on editing, an empty password means no change, and
    // _save requires one only on creation.
    const QString libelleMdp = edition() ? QStringLiteral("Nouveau mot de passe (laisser vide = inchangé)") : QStringLiteral("Mot de passe");
    auto* eMdp = new QLabel(libelleMdp, this);
    auto* ligneMdp = new QHBoxLayout;
    _motDePasse = new QLineEdit(this);
    _motDePasse->setObjectName(QStringLiteral("motDePasse"));
    _motDePasse->setAccessibleName(libelleMdp);
    _motDePasse->setPlaceholderText(libelleMdp);
    _motDePasse->setEchoMode(QLineEdit::Password);
    eMdp->setBuddy(_motDePasse);
    auto* voir = new QToolButton(this);
    voir->setObjectName(QStringLiteral("afficherMotDePasse"));
    poserIcone(voir, QStringLiteral("visibility_off"));
    voir->setCheckable(true);
    voir->setAccessibleName(QStringLiteral("Afficher le mot de passe"));
    voir->setToolTip(QStringLiteral("Afficher le mot de passe"));
    // Echo mode, icon and accessible name change together, so that the button announces what its
    // next press will do.
    connect(voir, &QToolButton::toggled, this, [this, voir](bool on) {
        _motDePasse->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        poserIcone(voir, on ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        voir->setAccessibleName(on ? QStringLiteral("Masquer le mot de passe") : QStringLiteral("Afficher le mot de passe"));
    });
    ligneMdp->addWidget(_motDePasse, 1);
    ligneMdp->addWidget(voir);
    l->addWidget(ligneIcone(QStringLiteral("lock"), 16, eMdp));
    l->addLayout(ligneMdp);

    // Both values are set before the phone field exists, because its callback writes to them and
    // _telephone is also its starting text. A stored number counts as valid until the callback
    // says otherwise.
    _telephone = texteOuVide(u.value(QStringLiteral("tel_agent"))).trimmed();
    _telValide = true;
    _tel = new WhatsappPhoneField(
        QStringLiteral("Téléphone (WhatsApp)"),
        [this](const QString& numero, const QString&, const QString&, bool valide) {
            _telephone = numero;
            // An empty number is accepted, which makes the phone optional; the field's own verdict
            // counts only when something is entered.
            _telValide = valide || numero.isEmpty();
        },
        _telephone, true, QStringLiteral("CD"), this);
    _tel->setObjectName(QStringLiteral("telephone"));
    l->addWidget(_tel);

    _sms = champ(this, l, QStringLiteral("smsSender"), QStringLiteral("Nom expéditeur SMS (11 car. max, sans espace)"), QStringLiteral("sms"));
    // Typing is limited; a stored value is shown as it is and checked at saving.
    _sms->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S{0,11}")), _sms));
    _sms->setText(texteOuVide(u.value(QStringLiteral("sms_sendername"))));

    auto* ligneRole = new QHBoxLayout;
    auto* colRole = new QVBoxLayout;
    auto* eRole = new QLabel(QStringLiteral("Rôle"), this);
    _role = new QComboBox(this);
    _role->setObjectName(QStringLiteral("role"));
    _role->setAccessibleName(QStringLiteral("Rôle"));
    _role->addItem(QStringLiteral("Admin"), QStringLiteral("Admin"));
    _role->addItem(QStringLiteral("User"), QStringLiteral("User"));
    _role->addItem(QStringLiteral("Appro"), QStringLiteral("Appro"));
    // The text is for the reader and the second argument is the stored code; _save reads the code
    // through currentData.
    _role->addItem(QStringLiteral("PRESENCE (pointage)"), QStringLiteral("PRESENCE"));
    const QString role = texteOuVide(u.value(QStringLiteral("role")));
    // This role is offered in sectors accepted by isEcoleSector, and elsewhere only to a user who
    // already holds it. Without the second condition choisirValeur would add the raw code as its
    // label.
    if (isEcoleSector(_etat.secteur) || role == QLatin1String("PRESENCE_CARTE"))
        _role->addItem(QStringLiteral("Présence & Cartes"), QStringLiteral("PRESENCE_CARTE"));
    choisirValeur(_role, role.isEmpty() ? QStringLiteral("User") : role);
    eRole->setBuddy(_role);
    colRole->addWidget(eRole);
    colRole->addWidget(_role);
    ligneRole->addLayout(colRole, 1);
    // Offline, or with no branch loaded, there is no branch list; the code below and _save then
    // test _succursale for null.
    if (_etat.enLigne() && !_etat.branches.isEmpty()) {
        auto* colSuc = new QVBoxLayout;
        auto* eSuc = new QLabel(QStringLiteral("Succursale"), this);
        _succursale = new QComboBox(this);
        _succursale->setObjectName(QStringLiteral("succursale"));
        _succursale->setAccessibleName(QStringLiteral("Succursale"));
        _succursale->setMaximumWidth(220);
        for (const auto& b : _etat.branches) {
            const QString nom = texteOuVide(b.value(QStringLiteral("nom_succursal")));
            // Only the text shown is cut, to 200 pixels; the item's data keeps the branch id used
            // for the selection and for saving.
            _succursale->addItem(fontMetrics().elidedText(nom, Qt::ElideRight, 200), texteOuVide(b.value(QStringLiteral("id_suc"))));
        }
        eSuc->setBuddy(_succursale);
        colSuc->addWidget(eSuc);
        colSuc->addWidget(_succursale);
        ligneRole->addLayout(colSuc, 1);
    }
    l->addLayout(ligneRole);

    // The branch: the user's own, else the first loaded one, else none (the signed-in one is
    // used at saving). A local row keeps its branch in `idsuc`, so that a change keeps it too.
    QString branche = texteOuVide(u.value(QStringLiteral("id_suc")));
    if (branche.isEmpty()) branche = texteOuVide(u.value(QStringLiteral("idsuc")));
    if (branche.isEmpty() && !_etat.branches.isEmpty()) branche = texteOuVide(_etat.branches.first().value(QStringLiteral("id_suc")));
    if (_succursale) {
        int i = _succursale->findData(branche);
        // A branch absent from the loaded list is added under its id, so opening and saving the
        // form does not move the user to another branch.
        if (i < 0 && !branche.isEmpty()) {
            _succursale->addItem(branche, branche);
            i = _succursale->count() - 1;
        }
        _succursale->setCurrentIndex(i);
    }
    // Keeps the chosen branch for _save when no list was built to hold it.
    setProperty("branche", branche);

    // Permissions appear only on editing, since _addUser takes none. On creation _switches stays
    // empty.
    if (edition()) {
        // u is captured by reference and is local to this constructor, so this lambda must not be
        // kept or connected to a signal.
        auto ajouterSwitch = [this, &u, l](const PermDef& p) {
            auto* c = new QCheckBox(p.label, this);
            c->setObjectName(p.key);
            c->setAccessibleName(p.label);
            c->setChecked(GestionUtilisateursScreenState::permissionAccordee(u, p.key));
            l->addWidget(c);
            if (!p.aide.isEmpty()) {
                auto* aide = new QLabel(p.aide, this);
                aide->setWordWrap(true);
                aide->setStyleSheet(QStringLiteral("color:grey;font-size:10px;margin-left:24px;"));
                l->addWidget(aide);
            }
            // Registering the box is what makes permissions() report it; a box that is only added
            // to the layout would be shown but not saved.
            _switches.insert(p.key, c);
        };
        const QList<PermDef> actives = _etat._permDefsActives();
        l->addWidget(titreSection(QStringLiteral("Permissions"), this));
        // The same list is walked twice: keys without the "ec_" prefix go here, the others under
        // their own heading. Where that heading is not shown, an "ec_" key gets no box and is
        // absent from the map sent at saving.
        for (const auto& p : actives)
            if (!p.key.startsWith(QLatin1String("ec_"))) ajouterSwitch(p);
        if (GestionUtilisateursScreenState::estSecteurEpargneCarte(_etat.secteur)) {
            l->addWidget(titreSection(QStringLiteral("Épargne à la carte"), this));
            auto* info = new QLabel(QStringLiteral("Ce que cet utilisateur peut faire, et ce qu'il a le droit de voir. Les restrictions de vue "
                                                   "s'appliquent partout, y compris dans les rapports."),
                                    this);
            info->setWordWrap(true);
            l->addWidget(info);
            for (const auto& p : actives)
                if (p.key.startsWith(QLatin1String("ec_"))) ajouterSwitch(p);
        }
    }

    _enregistrer = new QPushButton(this);
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    const QString libelle = edition() ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
    _enregistrer->setAccessibleName(libelle);
    _enregistrer->setMinimumHeight(44);
    l->addWidget(_enregistrer);
    l->addStretch();
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _save(); });
    // Gives the button its text, its icon and its enabled state, none of which is set above.
    setOccupe(false);
}

void UserForm::ouvrir()
{
    if (_feuille) {
        // The sheet is opened before the name field takes the focus. Once _feuille is null the
        // call does nothing.
        _feuille->ouvrir();
        _nom->setFocus();
    }
}

void UserForm::fermer()
{
    if (_feuille) _feuille->fermer();
}

QMap<QString, bool> UserForm::permissions() const
{
    QMap<QString, bool> r;
    // Holds both checked and unchecked boxes, so a permission taken away is sent as false and not
    // left out.
    for (auto it = _switches.cbegin(); it != _switches.cend(); ++it) r.insert(it.key(), it.value()->isChecked());
    return r;
}

void UserForm::setOccupe(bool occupe)
{
    const QString libelle = edition() ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
    _enregistrer->setText(libelle);
    poserIcone(_enregistrer, occupe ? QStringLiteral("hourglass_empty") : QStringLiteral("save"));
    // Disabling the button prevents a second click from starting another _save while the first is
    // waiting. The text is the same in both states; only the icon changes.
    _enregistrer->setEnabled(!occupe);
}

QCoro::Task<> UserForm::_save()
{
    // The form may be destroyed during the wait below; this guard in the coroutine frame tells
    // whether its members can still be used.
    QPointer<UserForm> moi(this);
    const QString nom = _nom->text().trimmed();
    const QString email = _email->text().trimmed();
    // The password is trimmed as well, so one made only of spaces counts as empty: it is refused
    // on creation and goes out as an empty text on editing.
    const QString mdp = _motDePasse->text().trimmed();
    // The checks stop at the first failure, so one message appears at a time, and nothing has been
    // marked busy yet when they return.
    if (nom.isEmpty() || email.isEmpty()) {
        emit toast(QStringLiteral("Nom et email sont obligatoires"), true);
        co_return;
    }
    if (!edition() && mdp.isEmpty()) {
        emit toast(QStringLiteral("Mot de passe obligatoire"), true);
        co_return;
    }
    if (!_telValide) {
        emit toast(QStringLiteral("Numéro de téléphone invalide (format WhatsApp attendu)."), true);
        co_return;
    }
    const QString sms = _sms->text().trimmed();
    // Checked again here because the validator limits typing, not a text set by code. An empty
    // name is allowed; "MA SHOP" fails on its blank and "BOUTIQUE-123" on its 12 characters.
    if (!sms.isEmpty() && (sms.contains(QRegularExpression(QStringLiteral("\\s"))) || sms.size() > 11)) {
        emit toast(QStringLiteral("Nom expéditeur SMS : 11 caractères max, sans espace."), true);
        co_return;
    }
    // The list wins when it exists, else the branch kept by the constructor. If that gives
    // nothing, the next line takes the state's own branch.
    QString branche = _succursale ? _succursale->currentData().toString() : property("branche").toString();
    if (branche.isEmpty()) branche = _etat.idsuc;
    const QString role = _role->currentData().toString();
    const QString civilite = _civilite->currentData().toString();

    // _etat is a reference and cannot show that its object has gone, so a guarded pointer is taken
    // before the wait.
    QPointer<GestionUtilisateursScreenState> etat(&_etat);
    _etat.setBusy(true);
    setOccupe(true);
    bool ok = false;
    // The two calls differ by the user's id and the permission map, which only the update
    // receives. Both pass the texts read before the wait, so later typing cannot change what is
    // sent.
    if (edition())
        ok = co_await _etat._updateUser(civilite, texteOuVide(_user->value(QStringLiteral("id"))), branche, nom, mdp, permissions(), role, sms,
                                        _telephone, email);
    else
        ok = co_await _etat._addUser(civilite, branche, nom, mdp, role, sms, _telephone, email);
    // Cleared before the form is tested: if the form has gone but the state lives on, the screen
    // would otherwise stay busy.
    if (etat) etat->setBusy(false);
    // Without the form there is no button to restore, and without the state nothing more is
    // reported.
    if (!moi || !etat) co_return;
    setOccupe(false);
    // The signal goes out before the sheet closes, while the form is still open. After a failure
    // the form stays up with its values and an enabled button, so the user can try again.
    if (ok) {
        emit enregistre();
        fermer();
    }
}
}
