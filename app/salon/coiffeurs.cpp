#include "salon/coiffeurs.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "salon/echanges_salon.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace salon;

CoiffeursScreen::CoiffeursScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("CoiffeursScreen"));
    OptionsCadreSalon o;
    o.nom = QStringLiteral("Coiffeurs");
    o.titre = QStringLiteral("Coiffeurs");
    o.indication = QStringLiteral("Rechercher par nom ou téléphone...");
    o.aucun = QStringLiteral("Aucun coiffeur trouvé");
    o.colonnes = {QStringLiteral("Nom"), QStringLiteral("Téléphone")};
    o.menu = {{QStringLiteral("Importer les Coiffeurs"), [this] { _importerCoiffeurs(); }},
              {QStringLiteral("Exporter les Coiffeurs"), [this] { _exporterCoiffeurs(); }}};
    _cadre = cadreSalon(this, o, [this](int l) { ouvrirModification(l); }, [this](int l) { confirmerSuppression(l); }, [this] { ouvrirAjout(); });
    connect(_cadre.recherche, &QLineEdit::textChanged, this, [this] { _filterCoiffeurs(); });
    QTimer::singleShot(0, this, [this] {
        auto demarrer = [](QPointer<CoiffeursScreen> moi) -> QCoro::Task<> {
            if (!moi) co_return;
            co_await moi->_checkAndCreateTable();
            if (!moi) co_return;
            co_await moi->_loadCoiffeurs();
            if (moi) moi->_charge = true;
        };
        demarrer(this);
    });
}

void CoiffeursScreen::_snack(const QString& texte, const QColor& fond)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond);
}

void CoiffeursScreen::montrer()
{
    QList<QStringList> lignes;
    for (const QVariantMap& c : std::as_const(_affiches))
        lignes.append({c.value(QStringLiteral("nom")).toString(), c.value(QStringLiteral("telephone")).toString()});
    _cadre.afficher(_occupe, lignes);
}

QCoro::Task<> CoiffeursScreen::_checkAndCreateTable()
{
    try {
        co_await _db.init();
        _db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS coiffeurs (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL, telephone TEXT, "
                                   "pourcentage_defaut REAL DEFAULT 0.0, idm TEXT, id_suc TEXT, iu TEXT, status TEXT, "
                                   "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
        journal(QStringLiteral("Table 'coiffeurs' vérifiée/créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'coiffeurs': ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CoiffeursScreen::_loadCoiffeurs()
{
    QPointer<CoiffeursScreen> moi(this);
    const auto& p = prefs();
    if (!p.contient(QStringLiteral("idm")) || !p.contient(QStringLiteral("idsuc"))) co_return;
    Lignes l;
    try {
        co_await _db.init();
        l = _db.rawQuery(QStringLiteral("SELECT * FROM coiffeurs WHERE idm=? AND id_suc=? AND status='0' ORDER BY id"),
                         {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement coiffeurs: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    _tous = l;
    _affiches = l;
    montrer();
}

void CoiffeursScreen::_filterCoiffeurs()
{
    const QString q = _cadre.recherche->text().toLower();
    _affiches.clear();
    for (const QVariantMap& c : std::as_const(_tous)) {
        const QString tel = c.value(QStringLiteral("telephone")).toString();
        if (c.value(QStringLiteral("nom")).toString().toLower().contains(q) || (!tel.isEmpty() && tel.toLower().contains(q))) _affiches.append(c);
    }
    montrer();
}

QCoro::Task<> CoiffeursScreen::_addCoiffeur(QString nom, QString telephone)
{
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto ecriture = ecrireRegistre(
        this, _db,
        [this, nom, telephone]() -> std::optional<QString> {
            if (nom.trimmed().isEmpty()) return QStringLiteral("Le nom est obligatoire");
            // Any live hairdresser of any branch bears the name: refused.
            if (!_db.rawQuery(QStringLiteral("SELECT id FROM coiffeurs WHERE nom=? AND status='0'"), {nom}).isEmpty())
                return QStringLiteral("Ce coiffeur existe déjà");
            const auto& p = prefs();
            _db.insert(QStringLiteral("coiffeurs"), {{QStringLiteral("nom"), nom},
                                                     {QStringLiteral("telephone"), telephone},
                                                     {QStringLiteral("pourcentage_defaut"), 0.0},
                                                     {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                                                     {QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))},
                                                     {QStringLiteral("iu"), cleSalon()},
                                                     {QStringLiteral("status"), QStringLiteral("0")}},
                       Conflit::Remplacer);
            return std::nullopt;
        },
        [this] { return _loadCoiffeurs(); }, QStringLiteral("Coiffeur ajouté avec succès"), QStringLiteral("Le coiffeur n'a pas été ajouté."));
    co_await std::move(ecriture);
}

QCoro::Task<> CoiffeursScreen::_updateCoiffeur(qint64 id, QString nom, QString telephone)
{
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto ecriture = ecrireRegistre(
        this, _db,
        [this, id, nom, telephone]() -> std::optional<QString> {
            if (nom.trimmed().isEmpty()) return QStringLiteral("Le nom est obligatoire");
            _db.update(QStringLiteral("coiffeurs"), {{QStringLiteral("nom"), nom}, {QStringLiteral("telephone"), telephone}}, QStringLiteral("id=?"), {id});
            return std::nullopt;
        },
        [this] { return _loadCoiffeurs(); }, QStringLiteral("Coiffeur modifié avec succès"), QStringLiteral("Le coiffeur n'a pas été modifié."));
    co_await std::move(ecriture);
}

QCoro::Task<> CoiffeursScreen::_deleteCoiffeur(qint64 id)
{
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto ecriture = ecrireRegistre(
        this, _db,
        [this, id]() -> std::optional<QString> {
            _db.update(QStringLiteral("coiffeurs"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id=?"), {id});
            return std::nullopt;
        },
        [this] { return _loadCoiffeurs(); }, QStringLiteral("Coiffeur supprimé avec succès"), QStringLiteral("Le coiffeur n'a pas été supprimé."));
    co_await std::move(ecriture);
}

QCoro::Task<> CoiffeursScreen::_exporterCoiffeurs()
{
    QPointer<CoiffeursScreen> moi(this);
    _occupe = true;
    montrer();
    TextesEchange t;
    t.aucun = QStringLiteral("Aucune donnée à synchroniser !");
    t.succes = QStringLiteral("Coiffeurs synchronisés en ligne avec succès !");
    t.sansMessage = QStringLiteral("Erreur inconnue");
    t.echec = QStringLiteral("L'envoi des coiffeurs n'a pas abouti.");
    t.erreurHttp = QStringLiteral("Erreur serveur (code %1)");
    // The task is named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto echange = exporterRegistre(_db, QStringLiteral("coiffeurs"), QStringLiteral("/zolt/mob/sync_coiffeurs.php"), QStringLiteral("coiffeurs"), t);
    const ResultatEchange i = co_await std::move(echange);
    if (!moi) co_return;
    _snack(i.message, i.reussi ? BarreMessage::vert() : BarreMessage::rouge());
    _occupe = false;
    montrer();
}

QCoro::Task<> CoiffeursScreen::_importerCoiffeurs()
{
    QPointer<CoiffeursScreen> moi(this);
    _occupe = true;
    montrer();
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) {
        _snack(QStringLiteral("Erreur : ID utilisateur manquant !"), BarreMessage::rouge());
    } else {
        TextesEchange t;
        t.succes = QStringLiteral("Coiffeurs importés avec succès!");
        t.sansMessage = QStringLiteral("Aucune donnée reçue");
        t.prefixe = QStringLiteral("Erreur lors de la synchronisation : ");
        t.echec = QStringLiteral("La réception des coiffeurs n'a pas abouti.");
        t.erreurHttp = QStringLiteral("Erreur serveur : %1.");
        const auto fusion = [this](const QVariantMap& el) {
            const QVariantMap valeurs{{QStringLiteral("telephone"), el.value(QStringLiteral("telephone"), QString())},
                                      {QStringLiteral("status"), el.value(QStringLiteral("status"))},
                                      {QStringLiteral("pourcentage_defaut"), el.value(QStringLiteral("pourcentage_defaut"), 0.0)}};
            fusionnerElement(_db, QStringLiteral("coiffeurs"), QStringLiteral("nom"), el, valeurs, true);
        };
        auto echange = importerRegistre(_db, QStringLiteral("/zolt/mob/recuperer_coiffeurs.php"),
                                                         champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idSuc), QStringLiteral("coiffeurs"), fusion, t);
        const ResultatEchange i = co_await std::move(echange);
        if (!moi) co_return;
        if (i.reussi) co_await _loadCoiffeurs();
        if (!moi) co_return;
        _snack(i.message, i.reussi ? BarreMessage::vert() : BarreMessage::rouge());
    }
    _occupe = false;
    montrer();
}

QDialog* CoiffeursScreen::formulaire(const QString& titre, const QString& valider, const QVariantMap& ligne, std::function<void(QString, QString)> fin)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueCoiffeur"));
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    auto* nom = new QLineEdit(ligne.value(QStringLiteral("nom")).toString(), d);
    nom->setObjectName(QStringLiteral("champNom"));
    nom->setPlaceholderText(QStringLiteral("Nom *"));
    nom->setAccessibleName(QStringLiteral("Nom"));
    auto* tel = new QLineEdit(ligne.value(QStringLiteral("telephone")).toString(), d);
    tel->setObjectName(QStringLiteral("champTelephone"));
    tel->setPlaceholderText(QStringLiteral("Téléphone"));
    tel->setAccessibleName(QStringLiteral("Téléphone"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(QStringLiteral("Nom"), nom);
    form->addRow(QStringLiteral("Téléphone"), tel);
    v->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(valider, d, QStringLiteral("boutonValider"));
    ok->setDefault(true);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    v->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, d, [d, nom, tel, fin] {
        const QString n = nom->text(), t = tel->text();
        d->accept();
        fin(n, t);
    });
    d->setModal(true);
    d->open();
    nom->setFocus();
    return d;
}

void CoiffeursScreen::ouvrirAjout()
{
    formulaire(QStringLiteral("Ajouter un coiffeur"), QStringLiteral("Ajouter"), {}, [this](QString n, QString t) { _addCoiffeur(n, t); });
}

void CoiffeursScreen::ouvrirModification(int ligne)
{
    if (ligne < 0 || ligne >= _affiches.size()) return;
    const QVariantMap c = _affiches.at(ligne);
    const qint64 id = c.value(QStringLiteral("id")).toLongLong();
    formulaire(QStringLiteral("Modifier le coiffeur"), QStringLiteral("Modifier"), c, [this, id](QString n, QString t) { _updateCoiffeur(id, n, t); });
}

void CoiffeursScreen::confirmerSuppression(int ligne)
{
    if (ligne < 0 || ligne >= _affiches.size()) return;
    const qint64 id = _affiches.at(ligne).value(QStringLiteral("id")).toLongLong();
    confirmerSuppressionSalon(this, QStringLiteral("Voulez-vous vraiment supprimer ce coiffeur ?"), [this, id] { _deleteCoiffeur(id); });
}
}
