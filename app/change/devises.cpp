#include "change/devises.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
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

DevisesPage::DevisesPage(QWidget* parent) : RegistreGuichet(QStringLiteral("DevisesPage"), QStringLiteral("Devises"), parent)
{
    ajouterAction(new Logo(32));
    if (!_enLigne) {
        QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuDevises"));
        menu->addAction(QStringLiteral("Importer les données"), this, [this] { _importerDevises(); })->setObjectName(QStringLiteral("Importer les données"));
        menu->addAction(QStringLiteral("Exporter les données"), this, [this] { _exporterDevises(); })->setObjectName(QStringLiteral("Exporter les données"));
    }
    Description d;
    d.table = QStringLiteral("devises");
    d.script = scriptDevises;
    d.colonne = QStringLiteral("devise");
    d.majuscules = true;
    d.indicationRecherche = QStringLiteral("Rechercher une devise...");
    d.liste = {QStringLiteral("listeDevises"), QStringLiteral("Devises"), QStringLiteral("currency_exchange"), {QStringLiteral("Devise")},
               QStringLiteral("menuDevise"), QStringLiteral("Aucune devise")};
    d.formulaire = {QStringLiteral("formulaireDevise"), QStringLiteral("Ajouter une devise"), QStringLiteral("Modifier la devise")};
    d.messages = {QStringLiteral("Erreur chargement devises: "), QStringLiteral("Cette devise existe déjà"), QStringLiteral("Devise ajoutée avec succès"),
                  QStringLiteral("Devise modifiée avec succès")};
    d.suppression = {QStringLiteral("confirmerSuppressionDevise"), QStringLiteral("Supprimer cette devise ?"), QStringLiteral("Devise supprimée")};
    d.boutonsApres = {{QStringLiteral("Détails"), QStringLiteral("boutonDetails")}};
    construire(d, [this](QFrame* formulaire, QVBoxLayout* f) -> QWidget* {
        auto* libelle = new QLabel(QStringLiteral("Devise (USD, EUR, CDF...)"), formulaire);
        f->addWidget(libelle);
        _champDevise = new QLineEdit(formulaire);
        _champDevise->setObjectName(QStringLiteral("champDevise"));
        _champDevise->setAccessibleName(QStringLiteral("Devise (USD, EUR, CDF...)"));
        libelle->setBuddy(_champDevise);
        f->addWidget(_champDevise);
        auto* aide = new QLabel(QStringLiteral("Max 5 caractères, sans espace ni caractère spécial"), formulaire);
        aide->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        f->addWidget(aide);
        return _champDevise;
    });

    // Typing is upper-cased and cleaned as it goes, pasted text too.
    connect(_champDevise, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString propre = _sanitizeDevise(t);
        if (propre != t) _champDevise->setText(propre);
    });
    connect(_champDevise, &QLineEdit::returnPressed, this, [this] { _saveDevise(); });
    connect(boutonLigne(QStringLiteral("boutonDetails")), &QPushButton::clicked, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    connect(vue(), &QTableView::activated, this, [this] {
        if (auto d = choisie()) _showDetails(*d);
    });
    _init();
}

void DevisesPage::_init() { _loadDevises(); }

QString DevisesPage::_sanitizeDevise(const QString& texte)
{
    QString r;
    for (const QChar ch : texte)
        if ((ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            r.append(ch.toUpper());
    return r.left(5);
}

QList<QStandardItem*> DevisesPage::cellules(const QVariantMap& d) const
{
    return {guichet::celluleTitre(QStringLiteral("attach_money"), guichet::texte(d.value(QStringLiteral("devise"))))};
}

QVariantMap DevisesPage::lue(const QVariantMap& brute, bool duServeur) const
{
    QVariantMap l = brute;
    if (duServeur && l.value(QStringLiteral("id")).typeId() == QMetaType::QString) l.insert(QStringLiteral("id"), l.value(QStringLiteral("id")).toString().toInt());
    return l;
}

QCoro::Task<> DevisesPage::_loadDevises() { return charger(); }

void DevisesPage::viderChamps() { _champDevise->clear(); }

void DevisesPage::remplirChamps(const std::optional<QVariantMap>& devise)
{
    if (devise) _champDevise->setText(guichet::texte(devise->value(QStringLiteral("devise"))));
    _titreFormulaire->setProperty("icone", devise ? QStringLiteral("edit") : QStringLiteral("add"));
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
    e.ligne = {{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")}};
    e.champsAjout = [code, idm](const QString& iu) {
        return champsDe("action", QStringLiteral("insert"), "devise", code, "idm", idm, "status", QStringLiteral("0"), "etat", QStringLiteral("no"), "iu", iu);
    };
    if (_idEdite) e.champsModification = champsDe("action", QStringLiteral("update"), "id", QString::number(*_idEdite), "devise", code);
    e.remplacer = true;
    co_await enregistrer(e, code);
}

QCoro::Task<> DevisesPage::_deleteDevise(int id)
{
    co_await retirerLigne(id, [id]() -> QCoro::Task<> {
        bdd().update(QStringLiteral("devises"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id = ?"), {id});
        co_return;
    });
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

int DevisesPage::fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs)
{
    int ajouts = 0;
    QSet<QString> connues;
    for (const auto& l : t.rawQuery(QStringLiteral("SELECT devise FROM devises WHERE idm = ?"), {idm}))
        connues.insert(guichet::texte(l.value(QStringLiteral("devise"))).toLower());
    for (const auto& v : recues) {
        const QVariantMap o = v.toObject().toVariantMap();
        const QString code = guichet::texte(o.value(QStringLiteral("devise")));
        if (code.isEmpty()) continue;
        const QString status = o.contains(QStringLiteral("status")) ? guichet::texte(o.value(QStringLiteral("status"))) : QStringLiteral("0");
        if (!connues.contains(code.toLower())) {
            // It comes from the server: the next upload pass leaves it there.
            t.insert(QStringLiteral("devises"),
                     {{QStringLiteral("devise"), code}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), status}, {QStringLiteral("etat"), QStringLiteral("ok")}});
            connues.insert(code.toLower());
            ++ajouts;
        } else {
            // A change made here and not yet sent (a deletion above all) is newer than the
            // server's copy: it keeps its values and goes up with the next pass.
            t.execute(QStringLiteral("UPDATE devises SET status = ? WHERE idm = ? AND devise = ? AND (etat IS NULL OR etat <> 'no')"),
                      {status, idm, code});
            ++majs;
        }
    }
    return ajouts;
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
        bdd().transaction([&](Transaction& t) { ajouts = fusionnerImport(t, idm, recues, majs); });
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
