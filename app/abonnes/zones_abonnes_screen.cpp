#include "abonnes/zones_abonnes_screen.h"
#include "abonnes/api_abonnes.h"
#include "ecrans_secteur/confirmations.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

using abonnes::ApiAbonnes;

namespace {
const QString cheminZones = QString::fromLatin1(abonnes::cheminApiZones);

// A zones script call; its data, or throws.
QCoro::Task<QJsonValue> appelZones(QString action, ChampsFormulaire champs, int secondes, bool lecture)
{
    const auto genre = lecture ? ApiAbonnes::Genre::Lecture : ApiAbonnes::Genre::Ecriture;
    const std::chrono::milliseconds delai = secondes > 0 ? std::chrono::milliseconds(secondes * 1000) : std::chrono::milliseconds(60000);
    auto appel = ApiAbonnes::appeler(cheminZones, action, champs, delai, genre, false);
    co_return co_await std::move(appel);
}

QString textePlat(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The server's answer merged by key, once the zones sent are marked as sent: each zone of the
// answer taken as the server holds it (its name, status, branch and number), but one that waits to
// go up here, which keeps its change.
void fusionnerZones(Transaction& t, const QString& idm, const QString& idSuc, const QList<QVariantMap>& recues)
{
    FusionLignes f(t.db(), QStringLiteral("zones_abonnes"));
    for (const QVariantMap& z : recues) {
        const QString iu = textePlat(z.value(QStringLiteral("iu")));
        if (iu.isEmpty()) continue;
        bool ok = false;
        const qint64 enLigne = textePlat(z.value(QStringLiteral("id_enligne"))).toLongLong(&ok);
        const QString suc = textePlat(z.value(QStringLiteral("id_suc")));
        const QString statut = textePlat(z.value(QStringLiteral("status")));
        // The server's copy, as sent: its name, status, branch and number.
        QVariantMap copie{{QStringLiteral("nom"), textePlat(z.value(QStringLiteral("nom")))},
                          {QStringLiteral("id_suc"), suc.isEmpty() ? idSuc : suc},
                          {QStringLiteral("status"), statut.isEmpty() ? QStringLiteral("0") : statut},
                          {QStringLiteral("id_enligne"), ok ? enLigne : 0},
                          {QStringLiteral("status_sync"), QStringLiteral("ok")},
                          {QStringLiteral("etat"), QStringLiteral("ok")}};
        const auto ici = f.chercher({{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), idm}});
        if (!ici) {
            copie.insert({{QStringLiteral("idm"), idm}, {QStringLiteral("iu"), iu}, {QStringLiteral("date_creation"), textePlat(z.value(QStringLiteral("date_creation")))}});
            f.inserer(copie);
            continue;
        }
        // A zone renamed or deleted here and not sent yet keeps its change: it goes up next.
        if (!ici->enAttente) f.mettreAJour(ici->id, copie);
    }
}
}

QString ZonesAbonnesScreen::_nouvelIu()
{
    return QString::number(Horloge::msDepuisEpoque()) + QString::number(QRandomGenerator::global()->bounded(1000, 10000));
}

QString ZonesAbonnesScreen::majusculeParMot(const QString& texte)
{
    QString r = texte;
    for (qsizetype i = 0; i < r.size(); ++i)
        if (r.at(i).isLetter() && (i == 0 || r.at(i - 1).isSpace())) r[i] = r.at(i).toUpper();
    return r;
}

ZonesAbonnesScreen::ZonesAbonnesScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("ZonesAbonnesScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Zones"), this);
    barre->ajouterRetour(this);
    auto* actualiser = boutonIcone(QStringLiteral("refresh"), QStringLiteral("Actualiser"), barre, QStringLiteral("boutonActualiser"));
    actualiser->setAutoRaise(true);
    barre->ajouterAction(actualiser);
    racine->addWidget(barre);
    _pages = new QStackedWidget(this);
    auto* progres = new QProgressBar(_pages);
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setAccessibleName(QStringLiteral("Chargement"));
    _pages->addWidget(progres);
    auto* vide = new QWidget(_pages);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* carte = new QLabel(vide);
    poserIcone(carte, QStringLiteral("map"), 48);
    carte->setAlignment(Qt::AlignCenter);
    lv->addWidget(carte);
    auto* aucune = new QLabel(QStringLiteral("Aucune zone. Ajoutez-en une avec le bouton +."), vide);
    aucune->setObjectName(QStringLiteral("texteAucuneZone"));
    aucune->setAlignment(Qt::AlignCenter);
    lv->addWidget(aucune);
    lv->addStretch();
    _pages->addWidget(vide);
    _liste = new QListWidget(_pages);
    _liste->setObjectName(QStringLiteral("listeZones"));
    _liste->setAccessibleName(QStringLiteral("Zones"));
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    _pages->addWidget(_liste);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    corps->addWidget(_pages, 1);
    auto* actions = new QHBoxLayout;
    _renommer = bouton(QStringLiteral("Renommer"), this, QStringLiteral("boutonRenommer"));
    _supprimerBouton = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("boutonSupprimer"));
    _supprimerBouton->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    auto* ajouter = bouton(QStringLiteral("+ Zone"), this, QStringLiteral("boutonAjouterZone"));
    ajouter->setAccessibleName(QStringLiteral("Zone"));
    ajouter->setMinimumHeight(44);
    actions->addWidget(_renommer);
    actions->addWidget(_supprimerBouton);
    actions->addStretch();
    actions->addWidget(ajouter);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    const auto choisie = [this]() -> QVariantMap {
        const int i = _liste->currentRow();
        return i >= 0 && i < _zones.size() ? _zones.at(i) : QVariantMap{};
    };
    connect(actualiser, &QToolButton::clicked, this, [this] { _charger(); });
    connect(ajouter, &QPushButton::clicked, this, [this] { _enregistrer(); });
    connect(_renommer, &QPushButton::clicked, this, [this, choisie] {
        if (!choisie().isEmpty()) _enregistrer(choisie());
    });
    connect(_supprimerBouton, &QPushButton::clicked, this, [this, choisie] {
        if (!choisie().isEmpty()) _supprimer(choisie());
    });
    connect(_liste, &QListWidget::currentRowChanged, this, [this](int i) {
        _renommer->setEnabled(i >= 0);
        _supprimerBouton->setEnabled(i >= 0);
    });
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this, choisie](const QPoint& p) {
        if (!_liste->itemAt(p)) return;
        _liste->setCurrentItem(_liste->itemAt(p));
        QMenu m(_liste);
        QAction* r = m.addAction(QStringLiteral("Renommer"));
        QAction* s = estAdmin() ? m.addAction(QStringLiteral("Supprimer")) : nullptr;
        QAction* a = m.exec(_liste->viewport()->mapToGlobal(p));
        if (a && a == r) _enregistrer(choisie());
        else if (a && a == s) _supprimer(choisie());
    });

    const auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"), p.texte(QStringLiteral("id_suc"), QStringLiteral("inconnu")));
    _mode = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _role = p.texte(QStringLiteral("role"));
    _supprimerBouton->setVisible(estAdmin());
    montrer();
    QTimer::singleShot(0, this, [this] { _charger(); });
}

void ZonesAbonnesScreen::montrer()
{
    _liste->clear();
    for (const QVariantMap& z : std::as_const(_zones)) {
        auto* i = new QListWidgetItem(textePlat(z.value(QStringLiteral("nom"))), _liste);
        poserIcone(i, QStringLiteral("place"));
    }
    _renommer->setEnabled(false);
    _supprimerBouton->setEnabled(false);
    _pages->setCurrentIndex(_chargement ? 0 : _zones.isEmpty() ? 1 : 2);
}

QCoro::Task<> ZonesAbonnesScreen::_charger()
{
    QPointer<ZonesAbonnesScreen> moi(this);
    _chargement = true;
    montrer();
    try {
        if (_mode == QLatin1String("oui")) {
            QList<QVariantMap> l;
            try {
                auto appel = appelZones(QStringLiteral("get_zones"), ChampsFormulaire{}, 25, true);
                l = ApiAbonnes::lignes(co_await std::move(appel));
            } catch (const abonnes::ErreurApiAbonnes&) {
                // A refused or failed read shows no zone.
            }
            if (!moi) co_return;
            _zones = l;
        } else {
            co_await _db.init();
            if (!moi) co_return;
            _zones = _db.rawQuery(QStringLiteral("SELECT * FROM zones_abonnes WHERE idm=? AND status='0' ORDER BY nom ASC"), {_idm});
            _syncArrierePlan();
        }
    } catch (...) {
        // The previous list stays.
    }
    if (!moi) co_return;
    _chargement = false;
    montrer();
}

QCoro::Task<> ZonesAbonnesScreen::_syncArrierePlan()
{
    if (_syncEnCours) {
        // The running one sends again once its answer is in, with what stands then.
        _syncARefaire = true;
        co_return;
    }
    _syncEnCours = true;
    QPointer<ZonesAbonnesScreen> moi(this);
    do {
        _syncARefaire = false;
        co_await _reconcilier();
        if (!moi) co_return;
    } while (_syncARefaire);
    _syncEnCours = false;
}

QCoro::Task<> ZonesAbonnesScreen::_reconcilier()
{
    QPointer<ZonesAbonnesScreen> moi(this);
    DatabaseService& db = _db;
    try {
        const QString idm = _idm, idSuc = _idSuc;
        co_await db.database();
        if (!moi) co_return;
        // Within the table's turn of the uploads: a second reconciliation asked meanwhile reads the
        // zones once this one marked them, and sends none of them again. Only the zones changed here
        // that the server does not hold yet: one received, or sent and taken, is this device's older
        // copy, which sent again would undo another device's later rename or deletion. A zone sent
        // is in step with the server unless it changed meanwhile: that change goes next.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("zones_abonnes");
        envoi.condition = QStringLiteral("idm = ?");
        envoi.arguments = {idm};
        const auto data = std::make_shared<QJsonValue>();
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [data](Lignes& envoyees) -> QCoro::Task<QString> {
            // What a zone sends, and so what its mark compares: its name, key, branch, status and
            // day of creation.
            static const QStringList colonnes{QStringLiteral("id"), QStringLiteral("nom"), QStringLiteral("iu"), QStringLiteral("id_suc"),
                                              QStringLiteral("status"), QStringLiteral("date_creation")};
            QJsonArray lot;
            for (QVariantMap& z : envoyees) {
                QVariantMap gardee;
                for (const QString& c : colonnes) gardee.insert(c, z.value(c));
                z = gardee;
                gardee.remove(QStringLiteral("id"));
                lot.append(QJsonObject::fromVariantMap(gardee));
            }
            *data = co_await appelZones(QStringLiteral("sync_zones"), champsDe(QStringLiteral("zones"), QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact))),
                                        25, false);
            co_return QString();
        });
        // Nothing waiting: the reconciliation still asks the server's zones.
        if (r.lignes == 0)
            *data = co_await appelZones(QStringLiteral("sync_zones"), champsDe(QStringLiteral("zones"), QStringLiteral("[]")), 25, false);
        if (!moi) co_return;
        // One transaction: each zone of the answer looked up by its key and written in the same
        // step, so that two reconciliations that overlap never insert the same server zone twice.
        db.transaction([&](Transaction& t) { fusionnerZones(t, idm, idSuc, ApiAbonnes::lignes(*data)); });
    } catch (...) {
        // Silent: rows left 'no' go with the next reconciliation.
    }
}

QCoro::Task<bool> ZonesAbonnesScreen::_ecrire(QString nom, QVariantMap zone)
{
    QPointer<ZonesAbonnesScreen> moi(this);
    nom = nom.trimmed();
    if (nom.isEmpty()) co_return false;
    const bool ajout = zone.isEmpty();
    const QString iu = ajout ? _nouvelIu() : textePlat(zone.value(QStringLiteral("iu")));
    bool reussi = true;
    QString raison;
    try {
        if (_mode == QLatin1String("oui")) {
            ChampsFormulaire champs;
            if (ajout)
                champs = champsDe(QStringLiteral("id_suc"), _idSuc, QStringLiteral("nom"), nom, QStringLiteral("iu"), iu, QStringLiteral("date_creation"),
                                  Horloge::maintenant().toString(Qt::ISODateWithMs));
            else
                champs = champsDe(QStringLiteral("iu"), iu, QStringLiteral("nom"), nom);
            auto appel = appelZones(ajout ? QStringLiteral("add_zone") : QStringLiteral("update_zone"), champs, 0, false);
            co_await std::move(appel);
        } else {
            co_await _db.init();
            if (!moi) co_return false;
            if (ajout)
                _db.insert(QStringLiteral("zones_abonnes"), {{QStringLiteral("nom"), nom},
                                                             {QStringLiteral("idm"), _idm},
                                                             {QStringLiteral("id_suc"), _idSuc},
                                                             {QStringLiteral("status"), QStringLiteral("0")},
                                                             {QStringLiteral("iu"), iu},
                                                             {QStringLiteral("status_sync"), QStringLiteral("no")},
                                                             {QStringLiteral("etat"), QStringLiteral("no")},
                                                             {QStringLiteral("id_enligne"), 0},
                                                             {QStringLiteral("date_creation"), Horloge::maintenant().toString(Qt::ISODateWithMs)}},
                           Conflit::Remplacer);
            else
                _db.update(QStringLiteral("zones_abonnes"),
                           {{QStringLiteral("nom"), nom}, {QStringLiteral("status_sync"), QStringLiteral("no")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                           QStringLiteral("iu=?"), {iu});
            _syncArrierePlan();
        }
    } catch (const abonnes::ErreurApiAbonnes&) {
        // Online, the answer of a change is not read: the reload shows what the server kept.
    } catch (const SqliteErreur& e) {
        reussi = false;
        raison = messageEchecBase(e, QStringLiteral("La zone n'a pas été enregistrée."));
    } catch (...) {
        reussi = false;
    }
    if (!moi) co_return false;
    if (!reussi && ecranToujoursAffiche(this))
        BarreMessage::afficher(this, raison.isEmpty() ? QStringLiteral("Enregistrement impossible.") : raison, BarreMessage::rouge(), 4000);
    co_await _charger();
    co_return reussi;
}

QCoro::Task<> ZonesAbonnesScreen::_effacer(QVariantMap zone)
{
    QPointer<ZonesAbonnesScreen> moi(this);
    const QString iu = textePlat(zone.value(QStringLiteral("iu")));
    try {
        if (_mode == QLatin1String("oui")) {
            auto appel = appelZones(QStringLiteral("delete_zone"), champsDe(QStringLiteral("iu"), iu), 0, false);
            co_await std::move(appel);
        } else {
            co_await _db.init();
            if (!moi) co_return;
            _db.update(QStringLiteral("zones_abonnes"),
                       {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("status_sync"), QStringLiteral("no")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                       QStringLiteral("iu=?"), {iu});
            _syncArrierePlan();
        }
    } catch (const SqliteErreur& e) {
        // The reload shows what stands; a database failure says why.
        if (moi && ecranToujoursAffiche(this)) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La zone n'a pas été supprimée.")), BarreMessage::rouge(), 4000);
    } catch (...) {
        // Silent, as the reload shows what stands.
    }
    if (!moi) co_return;
    co_await _charger();
}

void ZonesAbonnesScreen::_enregistrer(const QVariantMap& zone)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueZone"));
    d->setWindowTitle(zone.isEmpty() ? QStringLiteral("Nouvelle zone") : QStringLiteral("Modifier la zone"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(QStringLiteral("Nom de la zone"), d));
    auto* champ = new QLineEdit(textePlat(zone.value(QStringLiteral("nom"))), d);
    champ->setObjectName(QStringLiteral("champNomZone"));
    champ->setAccessibleName(QStringLiteral("Nom de la zone"));
    v->addWidget(champ);
    connect(champ, &QLineEdit::textEdited, champ, [champ](const QString& t) {
        const QString m = majusculeParMot(t);
        if (m != t) {
            const int pos = champ->cursorPosition();
            champ->setText(m);
            champ->setCursorPosition(pos);
        }
    });
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(QStringLiteral("Enregistrer"), d, QStringLiteral("boutonEnregistrer"));
    // Enter in the field does not confirm.
    ok->setAutoDefault(false);
    annuler->setAutoDefault(false);
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<ZonesAbonnesScreen> moi(this);
    connect(ok, &QPushButton::clicked, d, [d, champ, moi, zone] {
        const QString nom = champ->text();
        d->accept();
        if (moi) moi->_ecrire(nom, zone);
    });
    d->setModal(true);
    d->open();
    champ->setFocus();
}

void ZonesAbonnesScreen::_supprimer(const QVariantMap& zone)
{
    if (!estAdmin()) return;
    QPointer<ZonesAbonnesScreen> moi(this);
    confirmation::confirmerSuppression(this, QStringLiteral("dialogueSupprimerZone"), QStringLiteral("Supprimer la zone"),
                                  QStringLiteral("Supprimer « ") + textePlat(zone.value(QStringLiteral("nom"))) + QStringLiteral(" » ? Les abonnés ne sont pas supprimés."),
                                  [moi, zone] {
                                      if (moi) moi->_effacer(zone);
                                  });
}
}
