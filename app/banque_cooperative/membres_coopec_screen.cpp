#include "banque_cooperative/membres_coopec_screen.h"
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/detail_coopec_screen.h"
#include "banque_cooperative/ui_coopec.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
QString v(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// The download's modal window: no close button, Escape does nothing.
class AttenteSynchro : public QDialog {
public:
    AttenteSynchro(QWidget* parent, const QString& texte) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("attenteSynchro"));
        setWindowTitle(texte);
        setModal(true);
        auto* l = new QVBoxLayout(this);
        auto* barre = new QProgressBar(this);
        barre->setRange(0, 0);
        l->addWidget(barre);
        auto* t = new QLabel(texte, this);
        t->setObjectName(QStringLiteral("texteAttente"));
        l->addWidget(t);
        open();
    }
    void reject() override {}
};

QString texteErreurSynchro(const std::exception& e)
{
    if (const auto* c = dynamic_cast<const ErreurCoopec*>(&e)) return c->message();
    return QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what());
}
}

MembresCoopecScreen::MembresCoopecScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MembresCoopecScreen"));
    setAccessibleName(QStringLiteral("MembresCoopecScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = coopec_ui::barre(this, QStringLiteral("Membres"), [this] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("DashboardCoopecScreen")));
    });
    auto* menuBtn = coopec_ui::boutonBarre(barre, QStringLiteral("more_vert"), QStringLiteral("Menu"), QStringLiteral("menuMembres"));
    auto* menu = new QMenu(menuBtn);
    QAction* actualiser = menu->addAction(QStringLiteral("Actualiser"));
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    connect(actualiser, &QAction::triggered, this, [this] { recevoirMembresEpargne(); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    l->addWidget(barre);

    _champRecherche = new QLineEdit(this);
    _champRecherche->setObjectName(QStringLiteral("rechercheMembres"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher par nom, prénom, téléphone..."));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher par nom, prénom, téléphone..."));
    _champRecherche->setClearButtonEnabled(true);
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        _loadMembres();
    });
    auto* zone = new QVBoxLayout;
    zone->setContentsMargins(12, 8, 12, 8);
    zone->addWidget(_champRecherche);

    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement..."), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    _texteVide = new QLabel(_pile);
    _texteVide->setObjectName(QStringLiteral("texteVide"));
    _texteVide->setAlignment(Qt::AlignCenter);
    _texteVide->setWordWrap(true);
    _pile->addWidget(_texteVide);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeMembres"));
    _liste->setAccessibleName(QStringLiteral("Membres"));
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    _liste->setSpacing(4);
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
        if (auto* nav = navigateurDe(this)) nav->push(new DetailCoopecScreen(i->data(Qt::UserRole).toMap()));
    });
    _pile->addWidget(_liste);
    zone->addWidget(_pile, 1);

    // A row's actions act on the selected member, from the buttons and the list's context menu.
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    const auto action = [&](const QString& nom, const QString& libelle, const QString& icone, const QColor& couleur, std::function<void()> f) {
        auto* b = new QPushButton(libelle, this);
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        poserIcone(b, icone, couleur);
        connect(b, &QPushButton::clicked, this, f);
        auto* a = new QAction(libelle, _liste);
        a->setObjectName(nom);
        connect(a, &QAction::triggered, this, f);
        _liste->addAction(a);
        boutons->addWidget(b);
    };
    action(QStringLiteral("ouvrirMembre"), QStringLiteral("Comptes"), QStringLiteral("account_balance_wallet"), QColor(0x00, 0x20, 0x60), [this] {
        const QVariantMap m = ligneChoisie();
        if (auto* nav = navigateurDe(this); nav && !m.isEmpty()) nav->push(new DetailCoopecScreen(m));
    });
    action(QStringLiteral("modifierMembre"), QStringLiteral("Modifier"), QStringLiteral("edit"), QColor(0x19, 0x76, 0xD2), [this] {
        const QVariantMap m = ligneChoisie();
        if (!m.isEmpty()) _showMemberForm(m);
    });
    action(QStringLiteral("supprimerMembre"), QStringLiteral("Supprimer"), QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28), [this] {
        const QVariantMap m = ligneChoisie();
        if (!m.isEmpty()) _confirmDelete(m.value(QStringLiteral("id")).toLongLong(), v(m, "nom"));
    });
    zone->addLayout(boutons);
    l->addLayout(zone, 1);
    _loadSession();
}

void MembresCoopecScreen::keyPressEvent(QKeyEvent* e)
{
    // F5 stands for pulling the list down.
    if (e->key() == Qt::Key_F5) _loadMembres();
    else QWidget::keyPressEvent(e);
}

QVariantMap MembresCoopecScreen::ligneChoisie() const
{
    auto* i = _liste->currentItem();
    return i ? i->data(Qt::UserRole).toMap() : QVariantMap();
}

QCoro::Task<> MembresCoopecScreen::_loadSession()
{
    QPointer<MembresCoopecScreen> moi(this);
    _idm = prefs().texte(QStringLiteral("idm"));
    _idsuc = prefs().texte(QStringLiteral("idsuc"));
    co_await bdd().database();
    if (!moi) co_return;
    _loadMembres();
}

void MembresCoopecScreen::_loadMembres()
{
    const int generation = ++_generation;
    _pile->setCurrentIndex(0);
    auto charger = [](QPointer<MembresCoopecScreen> moi, int generation, QString idm, QString idsuc, QString recherche) -> QCoro::Task<> {
        QString erreur;
        Lignes lignes;
        try {
            co_await bdd().database();
            if (!moi) co_return;
            lignes = coopec::membres(idm, idsuc, recherche);
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!moi || moi->_generation != generation) co_return;
        moi->_lignes = lignes;
        moi->afficher(erreur);
    };
    charger(this, generation, _idm, _idsuc, _recherche);
}

void MembresCoopecScreen::afficher(const QString& erreur)
{
    _liste->clear();
    if (!erreur.isEmpty() || _lignes.isEmpty()) {
        _texteVide->setText(erreur.isEmpty() ? QStringLiteral("Aucun membre trouvé") : QStringLiteral("Erreur: ") + erreur);
        _pile->setCurrentIndex(1);
        return;
    }
    for (const auto& m : _lignes) {
        const QString nom = QStringList{v(m, "nom"), v(m, "postnom"), v(m, "prenom")}.join(QLatin1Char(' ')).simplified();
        auto* item = new QListWidgetItem(nom + QStringLiteral("\nTél: ") + v(m, "telephone") + QStringLiteral("\nCompte: ") + v(m, "tmp") +
                                         QStringLiteral("\nCivilité: ") + v(m, "civilite"));
        item->setData(Qt::UserRole, m);
        _liste->addItem(item);
    }
    _liste->setCurrentRow(0);
    _pile->setCurrentIndex(2);
}

QCoro::Task<> MembresCoopecScreen::_confirmDelete(qint64 id, QString nom)
{
    QPointer<MembresCoopecScreen> moi(this);
    const bool oui = co_await coopec_ui::confirmer(this, QStringLiteral("Supprimer"), QStringLiteral("Voulez-vous vraiment supprimer ") + nom + QStringLiteral(" ?"),
                                                   QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    co_await _softDeleteMember(id);
}

QCoro::Task<> MembresCoopecScreen::_softDeleteMember(qint64 id)
{
    try {
        if (!coopec::masquerMembre(id)) co_return;
    } catch (const std::exception&) {
        co_return;
    }
    _loadMembres();
    BarreMessage::afficher(this, QStringLiteral("Membre supprimé"), BarreMessage::vert());
}

void MembresCoopecScreen::_showMemberForm(const QVariantMap& membre)
{
    auto* f = new _MemberFormSheet(this, membre, _idm, _idsuc, [moi = QPointer<MembresCoopecScreen>(this)] {
        if (moi) moi->_loadMembres();
    });
    f->ouvrir();
}

QCoro::Task<> MembresCoopecScreen::recevoirMembresEpargne()
{
    QPointer<MembresCoopecScreen> moi(this);
    ++_occupe;
    QPointer<QDialog> attente = new AttenteSynchro(this, QStringLiteral("Synchronisation des membres en cours..."));
    std::optional<coopec::Bilan> membres;
    QString message;
    try {
        membres = co_await coopec::recevoirMembres();
    } catch (const std::exception& e) {
        message = texteErreurSynchro(e);
    }
    if (membres) {
        QPointer<QDialog> attenteSoldes = new AttenteSynchro(moi ? moi.data() : nullptr, QStringLiteral("Synchronisation des soldes d'épargne en cours..."));
        QString messageSoldes;
        try {
            const coopec::Bilan s = co_await coopec::recevoirSoldes();
            messageSoldes = QStringLiteral("Soldes synchronisés : %1 nouveaux, %2 modifiés, %3 inchangés").arg(s.nouveaux).arg(s.modifies).arg(s.inchanges);
        } catch (const std::exception& e) {
            messageSoldes = texteErreurSynchro(e);
        }
        delete attenteSoldes.data();
        if (moi && ecranToujoursAffiche(moi)) BarreMessage::afficher(moi, messageSoldes);
        message = QStringLiteral("Membres synchronisés : %1 nouveaux, %2 modifiés, %3 inchangés").arg(membres->nouveaux).arg(membres->modifies).arg(membres->inchanges);
    }
    delete attente.data();
    if (!moi) co_return;
    --_occupe;
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, message, membres ? BarreMessage::vert() : BarreMessage::rouge());
}

// ---------------------------------------------------------------------------------------------

namespace {
enum class Genre { Texte, Choix };
struct DefChamp {
    const char* libelle;
    const char* colonne;
    Genre genre;
    QStringList choix;
    bool requis;
};
const QList<DefChamp>& defsChamps()
{
    static const QList<DefChamp> d{
        {"Nom *", "nom", Genre::Texte, {}, true},
        {"Postnom", "postnom", Genre::Texte, {}, false},
        {"Prénom *", "prenom", Genre::Texte, {}, true},
        {"Civilité *", "civilite", Genre::Choix, {"Mr.", "Mme", "Mlle"}, true},
        {"Lieu de naissance", "lieu_naissance", Genre::Texte, {}, false},
        {"Date de naissance", "date_naissance", Genre::Texte, {}, false},
        {"État civil", "etat_civil", Genre::Choix, {"Célibataire", "Marié(e)", "Divorcé(e)", "Veuf(ve)"}, false},
        {"Profession", "profession", Genre::Choix, {"Commerçant", "Fonctionnaire", "Agriculteur", "Enseignant", "Étudiant", "Autre"}, false},
        {"Pays / Nationalité", "nationalite", Genre::Texte, {}, false},
        {"Téléphone *", "telephone", Genre::Texte, {}, true},
        {"Adresse", "adresse", Genre::Texte, {}, false},
        {"Email", "email", Genre::Texte, {}, false},
        {"Pièce d'identité", "piece_identite", Genre::Choix, {"Carte d'électeur", "Passeport", "Permis de conduire", "Autre"}, false},
        {"Numéro de la pièce", "numero_piece", Genre::Texte, {}, false},
        {"Province", "province", Genre::Texte, {}, false},
        {"Ville", "ville", Genre::Texte, {}, false},
        {"Commune", "commune", Genre::Texte, {}, false},
        {"Zone", "zone", Genre::Texte, {}, false},
        {"Nombre de parts", "nbre_parts", Genre::Texte, {}, false},
        {"Compte (laisser vide pour générer)", "compte", Genre::Texte, {}, false},
    };
    return d;
}

QString valeurInitiale(const QVariantMap& m, const DefChamp& d)
{
    const QVariant x = m.value(QString::fromLatin1(d.colonne));
    if (valeurVide(x)) return {};
    if (QLatin1String(d.colonne) == QLatin1String("date_naissance")) {
        const QString t = x.toString().trimmed();
        QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) date = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    if (QLatin1String(d.colonne) == QLatin1String("nbre_parts")) return QString::number(x.toDouble(), 'f', 1);
    return x.toString();
}
}

_MemberFormSheet::_MemberFormSheet(QWidget* ecran, QVariantMap membre, QString, QString, std::function<void()> rappel)
    : FeuilleBas(ecran, 0.9, QStringLiteral("_MemberFormSheet")), _ecran(ecran), _membre(std::move(membre)), _rappel(std::move(rappel))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Modifier le membre"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* form = new QFormLayout(page);
    for (const DefChamp& d : defsChamps()) {
        const QString libelle = QString::fromUtf8(d.libelle);
        const QString initiale = valeurInitiale(_membre, d);
        QWidget* champ = nullptr;
        if (d.genre == Genre::Choix) {
            auto* c = new QComboBox(page);
            c->addItem(QString());
            for (const QString& x : d.choix) c->addItem(x);
            if (!initiale.isEmpty() && c->findText(initiale) < 0) c->addItem(initiale);
            c->setCurrentIndex(initiale.isEmpty() ? 0 : c->findText(initiale));
            champ = c;
        } else {
            auto* e = new QLineEdit(initiale, page);
            if (QLatin1String(d.colonne) == QLatin1String("date_naissance")) e->setPlaceholderText(QStringLiteral("aaaa-mm-jj"));
            champ = e;
        }
        champ->setObjectName(QStringLiteral("champ_") + QString::fromLatin1(d.colonne));
        champ->setAccessibleName(libelle);
        auto* etiquette = new QLabel(libelle, page);
        etiquette->setBuddy(champ);
        form->addRow(etiquette, champ);
        _champs.append({libelle, champ});
    }
    defil->setWidget(page);
    l->addWidget(defil, 1);
    _erreur = new QLabel(panneau());
    _erreur->setObjectName(QStringLiteral("erreurFormulaire"));
    _erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    _erreur->setWordWrap(true);
    _erreur->hide();
    l->addWidget(_erreur);
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    enregistrer->setObjectName(QStringLiteral("enregistrerMembre"));
    connect(enregistrer, &QPushButton::clicked, this, [this] { _save(); });
    l->addWidget(enregistrer);
}

QString _MemberFormSheet::valeur(const QString& libelle) const
{
    for (const auto& [l, champ] : _champs) {
        if (l != libelle) continue;
        if (auto* c = qobject_cast<QComboBox*>(champ)) return c->currentText();
        if (auto* e = qobject_cast<QLineEdit*>(champ)) return e->text();
    }
    return {};
}

bool _MemberFormSheet::_save()
{
    QVariantMap maj;
    QStringList manquants;
    for (int i = 0; i < defsChamps().size(); ++i) {
        const DefChamp& d = defsChamps()[i];
        const QString texte = valeur(QString::fromUtf8(d.libelle)).trimmed();
        if (d.requis && texte.isEmpty()) manquants << QString::fromUtf8(d.libelle).remove(QStringLiteral(" *"));
        const QString colonne = QString::fromLatin1(d.colonne);
        if (colonne == QLatin1String("nbre_parts")) {
            bool ok = false;
            const double n = QString(texte).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!texte.isEmpty() && !ok) {
                _erreur->setText(QStringLiteral("Nombre de parts invalide"));
                _erreur->show();
                return false;
            }
            maj.insert(colonne, texte.isEmpty() ? QVariant() : QVariant(qint64(n)));
        } else if (colonne == QLatin1String("date_naissance") && !texte.isEmpty() && !QDate::fromString(texte, QStringLiteral("yyyy-MM-dd")).isValid()) {
            _erreur->setText(QStringLiteral("Date de naissance invalide (aaaa-mm-jj)"));
            _erreur->show();
            return false;
        } else {
            maj.insert(colonne, texte);
        }
    }
    if (!manquants.isEmpty()) {
        _erreur->setText(QStringLiteral("Champs obligatoires : ") + manquants.join(QStringLiteral(", ")));
        _erreur->show();
        return false;
    }
    // The key and the password digest go back as they were.
    maj.insert(QStringLiteral("tmp"), _membre.value(QStringLiteral("tmp")));
    maj.insert(QStringLiteral("mdp"), _membre.value(QStringLiteral("mdp")));
    try {
        bdd().update(QStringLiteral("membres"), maj, QStringLiteral("id = ?"), {_membre.value(QStringLiteral("id"))});
    } catch (const std::exception& e) {
        BarreMessage::afficher(_ecran, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return false;
    }
    QPointer<QWidget> ecran = _ecran;
    const auto rappel = _rappel;
    fermer();
    if (rappel) rappel();
    BarreMessage::afficher(ecran, QStringLiteral("Membre modifié"), BarreMessage::vert());
    return true;
}
}
