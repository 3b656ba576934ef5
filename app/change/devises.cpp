#include "change/devises.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/vue_liste.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString scriptDevises = QStringLiteral("/zolt/mob/api_devises.php");

QString idmCourant() { return prefs().texte(QStringLiteral("idm")); }
QString erreurDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// "dd/MM/yyyy HH:mm" of a stored time; the raw text when it does not read; empty when absent.
QString dateCreation(const QString& brut)
{
    if (brut.isEmpty()) return {};
    QDateTime t = QDateTime::fromString(brut, Qt::ISODate);
    if (!t.isValid()) t = QDateTime::fromString(brut, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : brut;
}
}

DevisesPage::DevisesPage(QWidget* parent) : EcranModule(QStringLiteral("DevisesPage"), QStringLiteral("Devises"), parent)
{
    _enLigne = prefs().texte(QStringLiteral("internet_only")) == QStringLiteral("oui");
    ajouterAction(new Logo(32));
    if (!_enLigne) {
        QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuDevises"));
        menu->addAction(QStringLiteral("Importer les données"), this, [this] { _importerDevises(); })->setObjectName(QStringLiteral("Importer les données"));
        menu->addAction(QStringLiteral("Exporter les données"), this, [this] { _exporterDevises(); })->setObjectName(QStringLiteral("Exporter les données"));
    }
    QVBoxLayout* c = guichet::corpsVide(this);
    _champRecherche = guichet::champRecherche(this, QStringLiteral("Rechercher une devise..."));
    c->addWidget(_champRecherche);

    // The form panel, shown over the list while adding or renaming.
    guichet::PanneauFormulaire panneau = guichet::panneauFormulaire(this, QStringLiteral("formulaireDevise"));
    _formulaire = panneau.cadre;
    _titreFormulaire = panneau.titre;
    QVBoxLayout* f = panneau.disposition;
    auto* libelle = new QLabel(QStringLiteral("Devise (USD, EUR, CDF...)"), _formulaire);
    f->addWidget(libelle);
    _champDevise = new QLineEdit(_formulaire);
    _champDevise->setObjectName(QStringLiteral("champDevise"));
    _champDevise->setAccessibleName(QStringLiteral("Devise (USD, EUR, CDF...)"));
    libelle->setBuddy(_champDevise);
    f->addWidget(_champDevise);
    auto* aide = new QLabel(QStringLiteral("Max 5 caractères, sans espace ni caractère spécial"), _formulaire);
    aide->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    f->addWidget(aide);
    panneau.ajouterBoutons();
    _enregistrer = panneau.enregistrer;
    QPushButton* annuler = panneau.annuler;
    c->addWidget(_formulaire);

    _liste = guichet::zoneListe(this, QStringLiteral("listeDevises"), QStringLiteral("Devises"), QStringLiteral("currency_exchange"),
                               {QStringLiteral("Devise")});
    _vue = _liste.vue;
    c->addWidget(_liste.pages, 1);

    _modifier = guichet::boutonNomme(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), this);
    _supprimer = guichet::boutonSupprimer(this);
    _details = guichet::boutonNomme(QStringLiteral("Détails"), QStringLiteral("boutonDetails"), this);
    QHBoxLayout* actions = guichet::rangeeActions(this, {_modifier, _supprimer, _details}, &_ajouter);
    c->addLayout(actions);

    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        _filterDevises();
    });
    // Typing is upper-cased and cleaned as it goes, pasted text too.
    connect(_champDevise, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString propre = _sanitizeDevise(t);
        if (propre != t) _champDevise->setText(propre);
    });
    connect(_champDevise, &QLineEdit::returnPressed, this, [this] { _saveDevise(); });
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _saveDevise(); });
    connect(annuler, &QPushButton::clicked, this, [this] {
        _formulaire->hide();
        _resetForm();
        montrer();
    });
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showForm(); });
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (auto d = choisie()) _showForm(*d);
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        if (auto d = choisie()) _deleteDevise(d->value(QStringLiteral("id")).toInt());
    });
    connect(_details, &QPushButton::clicked, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    connect(_vue, &QTableView::activated, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { montrer(); });
    guichet::menuLigne(_vue, QStringLiteral("menuDevise"), _modifier, _supprimer);
    _init();
}

void DevisesPage::_init()
{
    montrer();
    _loadDevises();
}

bool DevisesPage::formulaireVisible() const { return !_formulaire->isHidden(); }

QString DevisesPage::_sanitizeDevise(const QString& texte)
{
    QString r;
    for (const QChar ch : texte)
        if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            r.append(ch.toUpper());
    return r.left(5);
}

void DevisesPage::setChargement(bool oui)
{
    _chargement = oui;
    montrer();
}

std::optional<QVariantMap> DevisesPage::choisie() const
{
    return guichet::ligneChoisie(_vue, _filtrees);
}

void DevisesPage::montrer()
{
    _liste.montrer(_chargement, _recherche.isEmpty() ? QStringLiteral("Aucune devise") : QStringLiteral("Aucun résultat"));
    _ajouter->setVisible(_formulaire->isHidden());
    const bool une = choisie().has_value() && !_chargement;
    for (auto* b : {_modifier, _supprimer, _details}) b->setEnabled(une);
}

void DevisesPage::_filterDevises()
{
    const QString r = _recherche.toLower();
    _filtrees.clear();
    for (const QVariantMap& d : _devises)
        if (r.isEmpty() || guichet::texte(d.value(QStringLiteral("devise"))).toLower().contains(r)) _filtrees.append(d);
    _liste.modele->removeRows(0, _liste.modele->rowCount());
    for (const QVariantMap& d : _filtrees) {
        auto* item = new QStandardItem(icone(QStringLiteral("attach_money")), guichet::texte(d.value(QStringLiteral("devise"))));
        QFont gras = item->font();
        gras.setBold(true);
        item->setFont(gras);
        _liste.modele->appendRow(item);
    }
    montrer();
}

QCoro::Task<> DevisesPage::_loadDevises()
{
    QPointer<DevisesPage> moi(this);
    setChargement(true);
    const QString idm = idmCourant();
    try {
        QList<QVariantMap> lignes;
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm);
            const QJsonObject r = co_await guichet::_postTo(scriptDevises, champs);
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                QVariantMap l = v.toObject().toVariantMap();
                if (l.value(QStringLiteral("id")).typeId() == QMetaType::QString) l.insert(QStringLiteral("id"), l.value(QStringLiteral("id")).toString().toInt());
                lignes.append(l);
            }
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM devises WHERE status = '0' AND idm = ? ORDER BY id DESC"), {idm})) lignes.append(l);
        }
        _devises = lignes;
        _chargement = false;
        _filterDevises();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement devises: ") + erreurDe(e));
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur de chargement: ") + erreurDe(e), BarreMessage::rouge());
    }
}

void DevisesPage::_resetForm()
{
    _champDevise->clear();
    _idEdite.reset();
}

void DevisesPage::_showForm(const std::optional<QVariantMap>& devise)
{
    _resetForm();
    if (devise) {
        _idEdite = devise->value(QStringLiteral("id")).toInt();
        _champDevise->setText(guichet::texte(devise->value(QStringLiteral("devise"))));
    }
    const bool ajout = !_idEdite;
    _titreFormulaire->setText(ajout ? QStringLiteral("Ajouter une devise") : QStringLiteral("Modifier la devise"));
    _titreFormulaire->setProperty("icone", ajout ? QStringLiteral("add") : QStringLiteral("edit"));
    _enregistrer->setText(ajout ? QStringLiteral("AJOUTER") : QStringLiteral("MODIFIER"));
    _enregistrer->setAccessibleName(_enregistrer->text());
    _formulaire->show();
    _champDevise->setFocus();
    montrer();
}

QCoro::Task<bool> DevisesPage::_deviseExists(QString code, std::optional<int> idEdite)
{
    co_return co_await guichet::existeDeja(_enLigne, _devises, QStringLiteral("devises"), QStringLiteral("devise"), code, idmCourant(), idEdite, true);
}

QCoro::Task<> DevisesPage::_saveDevise()
{
    if (_occupe) co_return;
    const QString saisie = _champDevise->text().trimmed();
    if (saisie.isEmpty()) {
        guichet::_showSnackbar(this, QStringLiteral("Le nom de la devise est requis"), BarreMessage::orange());
        co_return;
    }
    const QString code = _sanitizeDevise(saisie);
    if (code.isEmpty() || code.size() > 5) {
        guichet::_showSnackbar(this, QStringLiteral("La devise doit comporter 1 à 5 caractères alphanumériques"), BarreMessage::orange());
        co_return;
    }
    const QString idm = idmCourant();
    guichet::Enregistrement e;
    e.idEdite = _idEdite;
    e.script = scriptDevises;
    e.table = QStringLiteral("devises");
    e.ligne = {{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")}};
    e.champsAjout = [code, idm](const QString& iu) {
        return champsDe("action", QStringLiteral("insert"), "devise", code, "idm", idm, "status", QStringLiteral("0"), "etat", QStringLiteral("no"), "iu", iu);
    };
    if (_idEdite) e.champsModification = champsDe("action", QStringLiteral("update"), "id", QString::number(*_idEdite), "devise", code);
    e.remplacer = true;
    e.existe = [this, code, idEdite = _idEdite] { return _deviseExists(code, idEdite); };
    e.dejaPris = QStringLiteral("Cette devise existe déjà");
    e.ajoute = QStringLiteral("Devise ajoutée avec succès");
    e.modifie = QStringLiteral("Devise modifiée avec succès");
    e.occupe = [this](bool oui) {
        _occupe = oui;
        setChargement(oui);
    };
    e.fini = [this] {
        _occupe = false;
        _formulaire->hide();
        _resetForm();
    };
    e.recharger = [this] { return _loadDevises(); };
    co_await guichet::enregistrerLigne(this, _enLigne, e);
}

QCoro::Task<> DevisesPage::_deleteDevise(int id)
{
    guichet::Retrait r;
    r.nomConfirmation = QStringLiteral("confirmerSuppressionDevise");
    r.question = QStringLiteral("Supprimer cette devise ?");
    r.succes = QStringLiteral("Devise supprimée");
    r.script = scriptDevises;
    r.local = [id]() -> QCoro::Task<> {
        bdd().update(QStringLiteral("devises"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id = ?"), {id});
        co_return;
    };
    r.chargement = [this](bool oui) { setChargement(oui); };
    r.recharger = [this] { return _loadDevises(); };
    co_await guichet::retirerLigne(this, _enLigne, id, r);
}

void DevisesPage::_showDetails(const QVariantMap& ligne)
{
    auto* f = new FeuilleBas(this, 0.45, QStringLiteral("detailsDevise"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* poignee = new QFrame(f->panneau());
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    v->addWidget(poignee, 0, Qt::AlignHCenter);
    const QString code = guichet::texte(ligne.value(QStringLiteral("devise")));
    auto* titre = new QLabel(code.isEmpty() ? QStringLiteral("Devise") : code, f->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.4);
    titre->setFont(gras);
    v->addWidget(titre);
    const QList<QPair<QString, QString>> lignes{{QStringLiteral("Devise"), code},
                                                {QStringLiteral("IDM"), guichet::texte(ligne.value(QStringLiteral("idm")))},
                                                {QStringLiteral("Date création"), dateCreation(guichet::texte(ligne.value(QStringLiteral("sys"))))}};
    for (const auto& [libelle, valeur] : lignes) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(libelle, f->panneau());
        l->setStyleSheet(QStringLiteral("color:#757575;"));
        auto* val = new QLabel(valeur, f->panneau());
        val->setObjectName(QStringLiteral("detail_") + libelle);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(l);
        h->addWidget(val, 1);
        v->addLayout(h);
    }
    v->addStretch(1);
    auto* h = new QHBoxLayout;
    auto* modifier = guichet::boutonNomme(QStringLiteral("MODIFIER"), QStringLiteral("detailModifier"), f->panneau());
    auto* supprimer = guichet::boutonNomme(QStringLiteral("SUPPRIMER"), QStringLiteral("detailSupprimer"), f->panneau());
    supprimer->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    h->addWidget(modifier);
    h->addWidget(supprimer);
    v->addLayout(h);
    const int id = ligne.value(QStringLiteral("id")).toInt();
    connect(modifier, &QPushButton::clicked, this, [this, f, ligne] {
        f->fermer();
        _showForm(ligne);
    });
    connect(supprimer, &QPushButton::clicked, this, [this, f, id] {
        f->fermer();
        _deleteDevise(id);
    });
    f->ouvrir();
}

QCoro::Task<> DevisesPage::_exporterDevises()
{
    QPointer<DevisesPage> moi(this);
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours…"));
    try {
        co_await bdd().database();
        if (!moi) co_return;
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT devise, idm, status FROM devises WHERE idm = ? ORDER BY id"), {idmCourant()});
        if (lignes.isEmpty()) {
            if (attente) attente->close();
            guichet::_showSnackbar(this, QStringLiteral("Aucune devise à exporter"), BarreMessage::orange());
            co_return;
        }
        QJsonArray liste;
        for (const auto& l : lignes)
            liste.append(QJsonObject{{QStringLiteral("devise"), guichet::texte(l.value(QStringLiteral("devise")))},
                                     {QStringLiteral("idm"), guichet::texte(l.value(QStringLiteral("idm")))},
                                     {QStringLiteral("status"), guichet::texte(l.value(QStringLiteral("status")))}});
        const QString json = QString::fromUtf8(QJsonDocument(liste).toJson(QJsonDocument::Compact));
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_export"), "idm", idmCourant(), "devises", json);
        const QJsonObject r = co_await guichet::_postTo(scriptDevises, champs, 60, true);
        if (attente) attente->close();
        if (!moi) co_return;
        const int ajouts = int(guichet::nombre(r.value(QStringLiteral("inserted")).toVariant()));
        const int majs = int(guichet::nombre(r.value(QStringLiteral("updated")).toVariant()));
        guichet::_showSnackbar(this, QStringLiteral("Export terminé : ") + QString::number(ajouts) + QStringLiteral(" ajout(s), ") + QString::number(majs) +
                                            QStringLiteral(" mise(s) à jour"),
                              BarreMessage::vert());
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur export : ") + erreurDe(e), BarreMessage::rouge());
    }
}

QCoro::Task<> DevisesPage::_importerDevises()
{
    QPointer<DevisesPage> moi(this);
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours…"));
    const QString idm = idmCourant();
    try {
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_import"), "idm", idm);
        const QJsonObject r = co_await guichet::_postTo(scriptDevises, champs, 90);
        if (!moi) {
            if (attente) attente->close();
            co_return;
        }
        co_await bdd().database();
        if (!moi) co_return;
        const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
        int ajouts = 0, majs = 0;
        bdd().transaction([&](Transaction& t) {
            QSet<QString> connues;
            for (const auto& l : t.rawQuery(QStringLiteral("SELECT devise FROM devises WHERE idm = ?"), {idm}))
                connues.insert(guichet::texte(l.value(QStringLiteral("devise"))).toLower());
            for (const auto& v : recues) {
                const QVariantMap o = v.toObject().toVariantMap();
                const QString code = guichet::texte(o.value(QStringLiteral("devise")));
                if (code.isEmpty()) continue;
                const QString status = o.contains(QStringLiteral("status")) ? guichet::texte(o.value(QStringLiteral("status"))) : QStringLiteral("0");
                if (!connues.contains(code.toLower())) {
                    t.insert(QStringLiteral("devises"), {{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), status}});
                    connues.insert(code.toLower());
                    ++ajouts;
                } else {
                    t.execute(QStringLiteral("UPDATE devises SET status = ? WHERE idm = ? AND devise = ?"), {status, idm, code});
                    ++majs;
                }
            }
        });
        AutoSyncService::instance().notifyWrite(QStringLiteral("devises"));
        if (attente) attente->close();
        guichet::_showSnackbar(this, QStringLiteral("Import terminé : ") + QString::number(ajouts) + QStringLiteral(" ajout(s), ") + QString::number(majs) +
                                            QStringLiteral(" mise(s) à jour"),
                              BarreMessage::vert());
        co_await _loadDevises();
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur import : ") + erreurDe(e), BarreMessage::rouge());
    }
}
}
