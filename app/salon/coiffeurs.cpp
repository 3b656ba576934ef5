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
    QPointer<CoiffeursScreen> moi(this);
    if (nom.trimmed().isEmpty()) {
        _snack(QStringLiteral("Le nom est obligatoire"), BarreMessage::orange());
        co_return;
    }
    try {
        co_await _db.init();
        const Lignes memes = _db.rawQuery(QStringLiteral("SELECT id FROM coiffeurs WHERE nom=? AND status='0'"), {nom});
        const auto& p = prefs();
        if (!memes.isEmpty()) {
            _snack(QStringLiteral("Ce coiffeur existe déjà"), BarreMessage::orange());
            co_return;
        }
        _db.insert(QStringLiteral("coiffeurs"), {{QStringLiteral("nom"), nom},
                                                 {QStringLiteral("telephone"), telephone},
                                                 {QStringLiteral("pourcentage_defaut"), 0.0},
                                                 {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                                                 {QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))},
                                                 {QStringLiteral("iu"), cleSalon()},
                                                 {QStringLiteral("status"), QStringLiteral("0")}},
                   Conflit::Remplacer);
    } catch (const std::exception& e) {
        _snack(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    co_await _loadCoiffeurs();
    _snack(QStringLiteral("Coiffeur ajouté avec succès"), BarreMessage::vert());
}

QCoro::Task<> CoiffeursScreen::_updateCoiffeur(qint64 id, QString nom, QString telephone)
{
    QPointer<CoiffeursScreen> moi(this);
    if (nom.trimmed().isEmpty()) {
        _snack(QStringLiteral("Le nom est obligatoire"), BarreMessage::orange());
        co_return;
    }
    try {
        co_await _db.init();
        _db.update(QStringLiteral("coiffeurs"), {{QStringLiteral("nom"), nom}, {QStringLiteral("telephone"), telephone}}, QStringLiteral("id=?"), {id});
    } catch (const std::exception& e) {
        _snack(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    co_await _loadCoiffeurs();
    _snack(QStringLiteral("Coiffeur modifié avec succès"), BarreMessage::vert());
}

QCoro::Task<> CoiffeursScreen::_deleteCoiffeur(qint64 id)
{
    QPointer<CoiffeursScreen> moi(this);
    try {
        co_await _db.init();
        _db.update(QStringLiteral("coiffeurs"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id=?"), {id});
    } catch (const std::exception& e) {
        _snack(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    co_await _loadCoiffeurs();
    _snack(QStringLiteral("Coiffeur supprimé avec succès"), BarreMessage::vert());
}

QCoro::Task<> CoiffeursScreen::_exporterCoiffeurs()
{
    QPointer<CoiffeursScreen> moi(this);
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    _occupe = true;
    montrer();
    QString message;
    QColor couleur = BarreMessage::rouge();
    try {
        co_await _db.init();
        const Lignes l = _db.rawQuery(QStringLiteral("SELECT * FROM coiffeurs WHERE idm=? AND id_suc=? ORDER BY id"), {idm, idSuc});
        if (l.isEmpty()) throw std::runtime_error("Aucune donnée à synchroniser !");
        const ReponseApi r = co_await exporterSalon(QStringLiteral("/zolt/mob/sync_coiffeurs.php"), QStringLiteral("coiffeurs"), l, idm, idSuc);
        if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("Erreur serveur (code %1)").arg(r.statutHttp).toStdString());
        if (r.succes()) {
            message = QStringLiteral("Coiffeurs synchronisés en ligne avec succès !");
            couleur = BarreMessage::vert();
        } else {
            message = r.message().isEmpty() ? QStringLiteral("Erreur inconnue") : r.message();
        }
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _snack(message, couleur);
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
        QString message;
        QColor couleur = BarreMessage::rouge();
        bool recharger = false;
        try {
            const ReponseApi r = co_await importerSalon(QStringLiteral("/zolt/mob/recuperer_coiffeurs.php"),
                                                        champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idSuc));
            if (!moi) co_return;
            if (r.statutHttp != 200) {
                message = QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp);
            } else if (r.succes() && r.json.contains(QStringLiteral("coiffeurs"))) {
                co_await _db.init();
                for (const QVariantMap& el : elementsDe(r.json.value(QStringLiteral("coiffeurs")))) {
                    const QVariantMap valeurs{{QStringLiteral("telephone"), el.value(QStringLiteral("telephone"), QString())},
                                              {QStringLiteral("status"), el.value(QStringLiteral("status"))},
                                              {QStringLiteral("pourcentage_defaut"), el.value(QStringLiteral("pourcentage_defaut"), 0.0)}};
                    fusionnerElement(_db, QStringLiteral("coiffeurs"), QStringLiteral("nom"), el, valeurs, true);
                }
                recharger = true;
                message = QStringLiteral("Coiffeurs importés avec succès!");
                couleur = BarreMessage::vert();
            } else {
                message = r.message().isEmpty() ? QStringLiteral("Aucune donnée reçue") : r.message();
            }
        } catch (const std::exception& e) {
            message = QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        if (recharger) co_await _loadCoiffeurs();
        if (!moi) co_return;
        _snack(message, couleur);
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
