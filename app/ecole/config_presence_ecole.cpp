#include "ecole/config_presence_ecole.h"
#include "components/barre_message.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/terms.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {

QString txtCfg(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

QString prefCfg(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }

const char* const joursCles[7] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
const char* const joursNoms[7] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};

void choisirJour(QWidget* parent, QDate depart, const std::function<void(QDate)>& choisi)
{
    choisirDateEcole(parent, depart, QDate(2019, 1, 1), choisi);
}

QLabel* carteTexte(const QString& texte, QWidget* parent)
{
    auto* c = new QLabel(texte, parent);
    c->setWordWrap(true);
    c->setStyleSheet(QStringLiteral("background:white;border:1px solid #e0e0e0;border-radius:8px;padding:8px;"));
    return c;
}

QLabel* videCentre(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(QStringLiteral("listeVide"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#757575;"));
    return l;
}

QDialog* dialogueFormulaire(QWidget* parent, const QString& nom, const QString& titre)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    d->setMinimumWidth(420);
    return d;
}
}

ConfigPresenceEcoleScreen::ConfigPresenceEcoleScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ConfigPresenceEcoleScreen"), QStringLiteral("Configuration présence"), parent),
      _donnees(std::make_shared<EcoleDataService>())
{
    _idm = prefCfg("idm");
    _idsuc = prefCfg("idsuc");
    _online = prefCfg("internet_only") == QLatin1String("oui");
    Terms::setSecteur(prefCfg("secteur"));
    _donnees->refresh();
    _progres = barreAttenteEcole(QStringLiteral("chargementConfig"), this, 6);
    corps()->insertWidget(0, _progres);
    _onglets = new QTabWidget(this);
    _onglets->setObjectName(QStringLiteral("ongletsConfig"));
    corps()->insertWidget(1, _onglets, 1);
    _recharger();
}

ConfigPresenceEcoleScreen::~ConfigPresenceEcoleScreen() = default;

QCoro::Task<> ConfigPresenceEcoleScreen::_recharger()
{
    QPointer<ConfigPresenceEcoleScreen> moi(this);
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    ++_chargements;
    redessiner();
    try {
        const Lignes profils = co_await donnees.getHorairesClasse();
        const Lignes feries = co_await donnees.getJoursFeries();
        Lignes classes, annees, vacances;
        try {
            classes = co_await donnees.getClasses();
        } catch (const std::exception&) {
        }
        try {
            annees = co_await donnees.getAnnees();
        } catch (const std::exception&) {
        }
        try {
            vacances = co_await donnees.getVacancesEcole();
        } catch (const std::exception&) {
        }
        if (!moi) co_return;
        _profils = profils;
        _feries = feries;
        _classes = classes;
        _annees = annees;
        _vacances = vacances;
        if (_annee.isEmpty()) {
            _annee = prefCfg("annee");
            if (_annee.isEmpty() && !_annees.isEmpty()) _annee = txtCfg(_annees.first(), "nom");
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les réglages de présence n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur de chargement : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_chargements;
    redessiner();
}

QCoro::Task<> ConfigPresenceEcoleScreen::_upsert(QString table, QString iu, QVariantMap valeurs, QString prefixe)
{
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (_online) {
        if (!iu.isEmpty())
            co_await donnees.updateRefOnline(table, iu, EcoleDataService::champsDeLigne(valeurs));
        else
            co_await donnees.addRefOnline(table, EcoleDataService::champsDeLigne(valeurs));
        co_return;
    }
    co_await bdd().database();
    valeurs.insert(QStringLiteral("etat"), QStringLiteral("no"));
    if (!iu.isEmpty()) {
        bdd().update(table, valeurs, QStringLiteral("iu=? AND idm=? AND id_suc=?"), {iu, _idm, _idsuc});
        co_return;
    }
    valeurs.insert(QStringLiteral("iu"), prefixe + QString::number(Horloge::msDepuisEpoque() * 1000).right(12));
    valeurs.insert(QStringLiteral("idm"), _idm);
    valeurs.insert(QStringLiteral("id_suc"), _idsuc);
    valeurs.insert(QStringLiteral("status"), QStringLiteral("0"));
    valeurs.insert(QStringLiteral("id_enligne"), 0);
    valeurs.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    bdd().insert(table, valeurs, Conflit::Remplacer);
}

QCoro::Task<> ConfigPresenceEcoleScreen::_delete(QString table, QString iu)
{
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (iu.isEmpty()) co_return;
    if (_online) {
        co_await donnees.deleteRefOnline(table, iu);
        co_return;
    }
    co_await bdd().database();
    bdd().update(table, {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                 QStringLiteral("iu=? AND idm=? AND id_suc=?"), {iu, _idm, _idsuc});
}

std::optional<QVariantMap> ConfigPresenceEcoleScreen::ligneAnnee() const
{
    for (const auto& a : _annees)
        if (txtCfg(a, "nom") == _annee) return a;
    return std::nullopt;
}

QCoro::Task<> ConfigPresenceEcoleScreen::_majBornes(std::optional<QVariantMap> annee, QString debut, QString fin)
{
    QPointer<ConfigPresenceEcoleScreen> moi(this);
    if (!annee) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez d'abord une ") + Terms::anneeScolaire().toLower() + QStringLiteral("."),
                               BarreMessage::orange());
        co_return;
    }
    const QString iu = txtCfg(*annee, "iu");
    if (iu.isEmpty()) co_return;
    QVariantMap v;
    if (!debut.isEmpty()) v.insert(QStringLiteral("date_debut"), debut);
    if (!fin.isEmpty()) v.insert(QStringLiteral("date_fin"), fin);
    ++_ecritures;
    try {
        co_await _upsert(QStringLiteral("anneescolaire"), iu, v, QStringLiteral("ANN"));
        if (!moi) co_return;
        co_await _recharger();
        if (!moi) co_return;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("L'année scolaire n'a pas été enregistrée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_ecritures;
}

QVariantMap ConfigPresenceEcoleScreen::_decodeGrille(const QString& grille)
{
    QVariantMap r;
    const QJsonDocument d = QJsonDocument::fromJson(grille.toUtf8());
    if (!d.isObject()) return r;
    const QJsonObject o = d.object();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isObject()) r.insert(it.key(), it.value().toObject().toVariantMap());
    return r;
}

QVariantMap ConfigPresenceEcoleScreen::grilleComplete(const QString& grille)
{
    QVariantMap g = _decodeGrille(grille);
    for (int i = 0; i < 7; ++i)
        if (!g.contains(QLatin1String(joursCles[i])))
            g.insert(QLatin1String(joursCles[i]),
                     QVariantMap{{QStringLiteral("actif"), i < 5}, {QStringLiteral("debut"), QStringLiteral("08:00")}, {QStringLiteral("fin"), QStringLiteral("16:00")}});
    return g;
}

QString ConfigPresenceEcoleScreen::joursActifsTexte(const QString& grille)
{
    const QJsonObject o = QJsonDocument::fromJson(grille.toUtf8()).object();
    QStringList jours;
    for (const char* j : joursCles)
        if (o.value(QLatin1String(j)).toObject().value(QStringLiteral("actif")) == QJsonValue(true)) jours << QString::fromLatin1(j).left(3);
    return jours.isEmpty() ? QStringLiteral("—") : jours.join(QStringLiteral(", "));
}

void ConfigPresenceEcoleScreen::choisirAnnee(const QString& annee)
{
    _annee = annee;
    redessiner();
}

QCoro::Task<> ConfigPresenceEcoleScreen::ecrireFormulaire(QPointer<QDialog> d, QPushButton* bouton, QString table, QString iu, QVariantMap valeurs,
                                                         QString prefixe)
{
    QPointer<ConfigPresenceEcoleScreen> moi(this);
    const QString libelle = bouton->text();
    bouton->setEnabled(false);
    QString attente = QStringLiteral("...");
    if (libelle == QLatin1String("Enregistrer")) attente = QStringLiteral("Veuillez patienter...");
    bouton->setText(attente);
    ++_ecritures;
    try {
        co_await _upsert(table, iu, valeurs, prefixe);
        if (!moi) co_return;
        if (d) d->accept();
        co_await _recharger();
        if (!moi) co_return;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        if (d) {
            bouton->setEnabled(true);
            bouton->setText(libelle);
        }
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le réglage n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        if (d) {
            bouton->setEnabled(true);
            bouton->setText(libelle);
        }
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_ecritures;
}

QDialog* ConfigPresenceEcoleScreen::_confirmDelete(const QString& question, const QString& table, const QString& iu)
{
    QDialog* d = dialogueQuestionEcole(this, QStringLiteral("confirmationSuppression"), QStringLiteral("Confirmer"), question, QStringLiteral("Non"),
                                       QStringLiteral("Oui"));
    auto supprimer = [](QPointer<ConfigPresenceEcoleScreen> moi, QString table, QString iu) -> QCoro::Task<> {
        ++moi->_ecritures;
        try {
            co_await moi->_delete(table, iu);
            if (!moi) co_return;
            co_await moi->_recharger();
            if (!moi) co_return;
        } catch (const SqliteErreur& e) {
            // A refused deletion changes nothing on the screen but says why.
            if (!moi) co_return;
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La suppression n'a pas été faite.")), BarreMessage::rouge());
        } catch (const std::exception&) {
            // A refused deletion changes nothing on the screen.
            if (!moi) co_return;
        }
        --moi->_ecritures;
    };
    connect(d, &QDialog::accepted, this, [this, table, iu, supprimer] { supprimer(this, table, iu); });
    return d;
}

QDialog* ConfigPresenceEcoleScreen::_formProfil(const std::optional<QVariantMap>& profil)
{
    const QVariantMap p = profil.value_or(QVariantMap());
    auto* d = dialogueFormulaire(this, QStringLiteral("formulaireProfil"), profil ? QStringLiteral("Modifier le profil") : QStringLiteral("Nouveau profil"));
    if (QWidget* w = window()) d->resize(std::max(480, w->width() / 2), w->height() * 9 / 10);
    auto* racine = new QVBoxLayout(d);
    racine->addWidget(titreDialogueEcole(d->windowTitle(), d));
    auto* defile = new QScrollArea(d);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defile);
    auto* l = new QVBoxLayout(contenu);
    auto* nom = new QLineEdit(txtCfg(p, "nom"), contenu);
    nom->setObjectName(QStringLiteral("champNomProfil"));
    nom->setPlaceholderText(QStringLiteral("Nom du profil (ex. Vacation soir)"));
    nom->setAccessibleName(nom->placeholderText());
    l->addWidget(nom);
    l->addWidget(new QLabel(QStringLiteral("Portée"), contenu));
    auto* toutes = new QRadioButton(QStringLiteral("Toutes les classes"), contenu);
    toutes->setObjectName(QStringLiteral("porteeToutes"));
    auto* selection = new QRadioButton(QStringLiteral("Sélection"), contenu);
    selection->setObjectName(QStringLiteral("porteeSelection"));
    const bool estSelection = !txtCfg(p, "portee").isEmpty() && txtCfg(p, "portee") != QLatin1String("toutes");
    (estSelection ? selection : toutes)->setChecked(true);
    // Two choices among the same parent's radio buttons: each pair keeps its own group.
    auto* groupePortee = new QButtonGroup(d);
    groupePortee->addButton(toutes);
    groupePortee->addButton(selection);
    auto* lp = new QHBoxLayout;
    lp->addWidget(toutes);
    lp->addWidget(selection);
    lp->addStretch();
    l->addLayout(lp);
    // The chosen codes: stored ones first in their order, then those ticked here.
    auto codes = std::make_shared<QStringList>();
    for (const QString& c : txtCfg(p, "classes").split(QLatin1Char(',')))
        if (const QString t = c.trimmed(); !t.isEmpty() && !codes->contains(t)) codes->append(t);
    auto* classes = new QListWidget(contenu);
    classes->setObjectName(QStringLiteral("listeClassesProfil"));
    classes->setAccessibleName(Terms::classes());
    for (const auto& c : std::as_const(_classes)) {
        const QString code = txtCfg(c, "code");
        auto* item = new QListWidgetItem(txtCfg(c, "nom").isEmpty() ? code : txtCfg(c, "nom"), classes);
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(codes->contains(code) ? Qt::Checked : Qt::Unchecked);
    }
    connect(classes, &QListWidget::itemChanged, d, [codes](QListWidgetItem* item) {
        const QString c = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked && !codes->contains(c)) codes->append(c);
        if (item->checkState() != Qt::Checked) codes->removeAll(c);
    });
    classes->setVisible(estSelection);
    connect(selection, &QRadioButton::toggled, classes, &QWidget::setVisible);
    l->addWidget(classes);
    l->addWidget(new QLabel(QStringLiteral("Vacation"), contenu));
    auto* jour = new QRadioButton(QStringLiteral("Jour"), contenu);
    jour->setObjectName(QStringLiteral("vacationJour"));
    auto* soir = new QRadioButton(QStringLiteral("Soir"), contenu);
    soir->setObjectName(QStringLiteral("vacationSoir"));
    auto* groupeVacation = new QButtonGroup(d);
    groupeVacation->addButton(jour);
    groupeVacation->addButton(soir);
    (txtCfg(p, "vacation") == QLatin1String("soir") ? soir : jour)->setChecked(true);
    auto* lv = new QHBoxLayout;
    lv->addWidget(jour);
    lv->addWidget(soir);
    lv->addStretch();
    l->addLayout(lv);
    l->addWidget(new QLabel(QStringLiteral("Jours ouvrables & heures"), contenu));
    auto grille = std::make_shared<QVariantMap>(grilleComplete(txtCfg(p, "grille")));
    auto* g = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        const QString cle = QLatin1String(joursCles[i]);
        const QVariantMap jourG = grille->value(cle).toMap();
        g->addWidget(new QLabel(QString::fromLatin1(joursNoms[i]), contenu), i, 0);
        auto* actif = new QCheckBox(contenu);
        actif->setObjectName(QStringLiteral("actif_") + cle);
        actif->setAccessibleName(QString::fromLatin1(joursNoms[i]));
        actif->setChecked(jourG.value(QStringLiteral("actif")).typeId() == QMetaType::Bool && jourG.value(QStringLiteral("actif")).toBool());
        g->addWidget(actif, i, 1);
        auto heure = [&](const char* membre, int colonne) {
            auto* e = new QTimeEdit(contenu);
            e->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(membre), cle));
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            const QString t = texteOuVide(jourG.value(QLatin1String(membre)));
            const QStringList pieces = t.split(QLatin1Char(':'));
            bool okH = false, okM = false;
            int h = pieces.value(0).toInt(&okH), m = pieces.value(1).toInt(&okM);
            if (t.isEmpty() || !okH) h = 8;
            if (!okM) m = 0;
            e->setTime(QTime(h, m));
            connect(e, &QTimeEdit::timeChanged, d, [grille, cle, membre](const QTime& v) {
                QVariantMap j = grille->value(cle).toMap();
                j.insert(QLatin1String(membre), v.toString(QStringLiteral("HH:mm")));
                grille->insert(cle, j);
            });
            g->addWidget(e, i, colonne);
            return e;
        };
        auto* debut = heure("debut", 2);
        auto* fleche = new QLabel(QStringLiteral("→"), contenu);
        g->addWidget(fleche, i, 3);
        auto* fin = heure("fin", 4);
        auto* ferme = new QLabel(QStringLiteral("Fermé"), contenu);
        ferme->setStyleSheet(QStringLiteral("color:#9e9e9e;"));
        g->addWidget(ferme, i, 5);
        auto montrer = [debut, fin, fleche, ferme](bool oui) {
            debut->setVisible(oui);
            fleche->setVisible(oui);
            fin->setVisible(oui);
            ferme->setVisible(!oui);
        };
        montrer(actif->isChecked());
        connect(actif, &QCheckBox::toggled, d, [grille, cle, montrer](bool oui) {
            QVariantMap j = grille->value(cle).toMap();
            j.insert(QStringLiteral("actif"), oui);
            grille->insert(cle, j);
            montrer(oui);
        });
    }
    l->addLayout(g);
    l->addStretch();
    defile->setWidget(contenu);
    racine->addWidget(defile, 1);
    auto* enregistrer = boutonEcole(QStringLiteral("Enregistrer"), QStringLiteral("boutonEnregistrer"), d);
    racine->addWidget(enregistrer);
    const QString iu = txtCfg(p, "iu");
    connect(enregistrer, &QPushButton::clicked, this, [this, d, enregistrer, nom, selection, soir, codes, grille, iu] {
        if (nom->text().trimmed().isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Nom requis."), BarreMessage::orange());
            return;
        }
        const bool sel = selection->isChecked();
        const QVariantMap v{{QStringLiteral("nom"), nom->text().trimmed()},
                            {QStringLiteral("portee"), sel ? QStringLiteral("selection") : QStringLiteral("toutes")},
                            {QStringLiteral("classes"), sel ? codes->join(QLatin1Char(',')) : QString()},
                            {QStringLiteral("vacation"), soir->isChecked() ? QStringLiteral("soir") : QStringLiteral("jour")},
                            {QStringLiteral("grille"), QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*grille)).toJson(QJsonDocument::Compact))}};
        ecrireFormulaire(d, enregistrer, QStringLiteral("horaires_classe"), iu, v, QStringLiteral("HOR"));
    });
    d->open();
    return d;
}

QDialog* ConfigPresenceEcoleScreen::_formFerie()
{
    auto* d = dialogueFormulaire(this, QStringLiteral("formulaireFerie"), QStringLiteral("Ajouter un jour férié"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreDialogueEcole(d->windowTitle(), d));
    auto date = std::make_shared<QDate>(Horloge::maintenant().date());
    auto* boutonDate = boutonEcole(date->toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("champDateFerie"), d);
    boutonDate->setAccessibleName(QStringLiteral("Date"));
    connect(boutonDate, &QPushButton::clicked, d, [d, date, boutonDate] {
        choisirJour(d, *date, [date, boutonDate](QDate j) {
            *date = j;
            boutonDate->setText(j.toString(QStringLiteral("yyyy-MM-dd")));
        });
    });
    l->addWidget(new QLabel(QStringLiteral("Date"), d));
    l->addWidget(boutonDate);
    auto* libelle = new QLineEdit(d);
    libelle->setObjectName(QStringLiteral("champLibelleFerie"));
    libelle->setPlaceholderText(QStringLiteral("Libellé (ex. Fête nationale)"));
    libelle->setAccessibleName(libelle->placeholderText());
    l->addWidget(libelle);
    auto* annuel = new QCheckBox(QStringLiteral("Reconduire chaque année"), d);
    annuel->setObjectName(QStringLiteral("reconduire"));
    annuel->setAccessibleName(annuel->text());
    l->addWidget(annuel);
    auto* aide = new QLabel(QStringLiteral("Même jour/mois cette année et les suivantes (ex. 1er janvier)."), d);
    aide->setStyleSheet(QStringLiteral("color:#757575;"));
    l->addWidget(aide);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    auto* ajouter = boutonEcole(QStringLiteral("Ajouter"), QStringLiteral("boutonAjouter"), d);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(ajouter, &QPushButton::clicked, this, [this, d, ajouter, date, libelle, annuel] {
        const QVariantMap v{{QStringLiteral("date_ferie"), date->toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("libelle"), libelle->text().trimmed()},
                            {QStringLiteral("annuel"), annuel->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}};
        ecrireFormulaire(d, ajouter, QStringLiteral("jours_feries"), QString(), v, QStringLiteral("FER"));
    });
    b->addWidget(annuler);
    b->addWidget(ajouter);
    l->addLayout(b);
    d->open();
    return d;
}

QDialog* ConfigPresenceEcoleScreen::_formVacance()
{
    auto* d = dialogueFormulaire(this, QStringLiteral("formulaireVacances"), QStringLiteral("Ajouter des vacances"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreDialogueEcole(d->windowTitle(), d));
    auto* libelle = new QLineEdit(d);
    libelle->setObjectName(QStringLiteral("champLibelleVacances"));
    libelle->setPlaceholderText(QStringLiteral("Libellé (ex. Vacances 1ère période)"));
    libelle->setAccessibleName(libelle->placeholderText());
    l->addWidget(libelle);
    auto debut = std::make_shared<QDateTime>(Horloge::maintenant());
    auto fin = std::make_shared<QDateTime>(debut->addDays(6));
    auto boite = [d, l](const QString& titre, const QString& nom, std::shared_ptr<QDateTime> valeur) {
        l->addWidget(new QLabel(titre, d));
        auto* b = boutonEcole(valeur->date().toString(QStringLiteral("yyyy-MM-dd")), nom, d);
        b->setAccessibleName(titre);
        QObject::connect(b, &QPushButton::clicked, d, [d, b, valeur] {
            choisirJour(d, valeur->date(), [b, valeur](QDate j) {
                *valeur = QDateTime(j, QTime(0, 0));
                b->setText(j.toString(QStringLiteral("yyyy-MM-dd")));
            });
        });
        l->addWidget(b);
    };
    boite(QStringLiteral("Du"), QStringLiteral("champDu"), debut);
    boite(QStringLiteral("Au"), QStringLiteral("champAu"), fin);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    auto* ajouter = boutonEcole(QStringLiteral("Ajouter"), QStringLiteral("boutonAjouter"), d);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(ajouter, &QPushButton::clicked, this, [this, d, ajouter, libelle, debut, fin] {
        if (*fin < *debut) {
            BarreMessage::afficher(this, QStringLiteral("La date de fin précède le début."), BarreMessage::orange());
            return;
        }
        const QVariantMap v{{QStringLiteral("annee_scolaire"), _annee},
                            {QStringLiteral("libelle"), libelle->text().trimmed()},
                            {QStringLiteral("date_debut"), debut->date().toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("date_fin"), fin->date().toString(QStringLiteral("yyyy-MM-dd"))}};
        ecrireFormulaire(d, ajouter, QStringLiteral("vacances_ecole"), QString(), v, QStringLiteral("VAC"));
    });
    b->addWidget(annuler);
    b->addWidget(ajouter);
    l->addLayout(b);
    d->open();
    return d;
}

QWidget* ConfigPresenceEcoleScreen::ongletProfils()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    if (_profils.isEmpty()) l->addWidget(videCentre(QStringLiteral("Aucun profil d'horaire.\nAppuyez sur +."), page), 1);
    for (const auto& p : std::as_const(_profils)) {
        auto* ligne = new QHBoxLayout;
        QString texte = QStringLiteral("<b>") + (txtCfg(p, "nom").isEmpty() ? QStringLiteral("Profil") : txtCfg(p, "nom").toHtmlEscaped())
                        + QStringLiteral("</b><br>");
        const QString portee = txtCfg(p, "portee");
        texte += (portee.isEmpty() || portee == QLatin1String("toutes")) ? QStringLiteral("Toutes les classes")
                                                                           : QStringLiteral("Classes : ") + txtCfg(p, "classes").toHtmlEscaped();
        texte += QStringLiteral("  •  Vacation ") + (txtCfg(p, "vacation").isEmpty() ? QStringLiteral("jour") : txtCfg(p, "vacation"));
        texte += QStringLiteral("<br>Jours : ") + joursActifsTexte(txtCfg(p, "grille"));
        auto* c = carteTexte(texte, page);
        c->setObjectName(QStringLiteral("carteProfil"));
        ligne->addWidget(c, 1);
        auto* modifier = boutonEcole(QStringLiteral("Modifier"), QStringLiteral("modifierProfil"), page);
        connect(modifier, &QPushButton::clicked, this, [this, p] { _formProfil(p); });
        auto* supprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("supprimerProfil"), page);
        connect(supprimer, &QPushButton::clicked, this,
                [this, p] { _confirmDelete(QStringLiteral("Supprimer ce profil d'horaire ?"), QStringLiteral("horaires_classe"), txtCfg(p, "iu")); });
        ligne->addWidget(modifier);
        ligne->addWidget(supprimer);
        l->addLayout(ligne);
    }
    if (!_profils.isEmpty()) l->addStretch();
    auto* plus = boutonEcole(QStringLiteral("+ Profil"), QStringLiteral("ajouterProfil"), page);
    connect(plus, &QPushButton::clicked, this, [this] { _formProfil(std::nullopt); });
    l->addWidget(plus, 0, Qt::AlignRight);
    return page;
}

QWidget* ConfigPresenceEcoleScreen::ongletFeries()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    if (_feries.isEmpty()) l->addWidget(videCentre(QStringLiteral("Aucun jour férié.\nAppuyez sur +."), page), 1);
    for (const auto& f : std::as_const(_feries)) {
        auto* ligne = new QHBoxLayout;
        const QString libelle = f.contains(QStringLiteral("libelle")) && !f.value(QStringLiteral("libelle")).isNull() ? txtCfg(f, "libelle") : QStringLiteral("—");
        auto* c = carteTexte(QStringLiteral("<b>") + txtCfg(f, "date_ferie") + QStringLiteral("</b><br>") + libelle.toHtmlEscaped(), page);
        c->setObjectName(QStringLiteral("carteFerie"));
        ligne->addWidget(c, 1);
        auto* supprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("supprimerFerie"), page);
        connect(supprimer, &QPushButton::clicked, this,
                [this, f] { _confirmDelete(QStringLiteral("Supprimer ce jour férié ?"), QStringLiteral("jours_feries"), txtCfg(f, "iu")); });
        ligne->addWidget(supprimer);
        l->addLayout(ligne);
    }
    if (!_feries.isEmpty()) l->addStretch();
    auto* plus = boutonEcole(QStringLiteral("+ Jour férié"), QStringLiteral("ajouterFerie"), page);
    connect(plus, &QPushButton::clicked, this, [this] { _formFerie(); });
    l->addWidget(plus, 0, Qt::AlignRight);
    return page;
}

QWidget* ConfigPresenceEcoleScreen::ongletAnnee()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    const QString mot = Terms::anneeScolaire().toLower();
    if (!_annees.isEmpty()) {
        l->addWidget(new QLabel(Terms::anneeScolaire(), page));
        auto* choix = new QComboBox(page);
        choix->setObjectName(QStringLiteral("choixAnnee"));
        choix->setAccessibleName(Terms::anneeScolaire());
        for (const auto& a : std::as_const(_annees)) choix->addItem(txtCfg(a, "nom"));
        choix->setCurrentIndex(choix->findText(_annee));
        connect(choix, &QComboBox::activated, this, [this, choix](int i) { choisirAnnee(choix->itemText(i)); });
        l->addWidget(choix);
    }
    const std::optional<QVariantMap> annee = ligneAnnee();
    auto* carte = carteTexte(QStringLiteral("<b>Délimitation de l'") + mot + QStringLiteral("</b><br>Bornes du décompte de présence : du premier au dernier jour de l'année."),
                             page);
    l->addWidget(carte);
    auto* bornes = new QHBoxLayout;
    for (const bool premier : {true, false}) {
        const QString valeur = annee ? txtCfg(*annee, premier ? "date_debut" : "date_fin") : QString();
        auto* b = boutonEcole((premier ? QStringLiteral("Du ") : QStringLiteral("Au ")) + (valeur.isEmpty() ? QStringLiteral("—") : valeur),
                              premier ? QStringLiteral("borneDu") : QStringLiteral("borneAu"), page);
        b->setAccessibleName(premier ? QStringLiteral("Du") : QStringLiteral("Au"));
        connect(b, &QPushButton::clicked, this, [this, premier, valeur, annee] {
            choisirJour(this, QDate::fromString(valeur, Qt::ISODate), [this, premier, annee](QDate j) {
                const QString jour = j.toString(QStringLiteral("yyyy-MM-dd"));
                const QString autre = annee ? txtCfg(*annee, premier ? "date_fin" : "date_debut") : QString();
                if (premier)
                    _majBornes(annee, jour, autre);
                else
                    _majBornes(annee, autre, jour);
            });
        });
        bornes->addWidget(b);
    }
    l->addLayout(bornes);
    if (!annee) {
        auto* manque = new QLabel(QStringLiteral("Choisissez une ") + mot + QStringLiteral("."), page);
        manque->setStyleSheet(QStringLiteral("color:#ef6c00;"));
        l->addWidget(manque);
    }
    auto* entete = new QHBoxLayout;
    entete->addWidget(new QLabel(QStringLiteral("<b>Vacances de ") + _annee.toHtmlEscaped() + QStringLiteral("</b>"), page));
    entete->addStretch();
    auto* ajouter = boutonEcole(QStringLiteral("Ajouter"), QStringLiteral("ajouterVacances"), page);
    ajouter->setEnabled(!_annee.isEmpty());
    connect(ajouter, &QPushButton::clicked, this, [this] { _formVacance(); });
    entete->addWidget(ajouter);
    l->addLayout(entete);
    int n = 0;
    for (const auto& v : std::as_const(_vacances)) {
        if (txtCfg(v, "annee_scolaire") != _annee) continue;
        ++n;
        auto* ligne = new QHBoxLayout;
        auto* c = carteTexte(QStringLiteral("<b>") + (txtCfg(v, "libelle").isEmpty() ? QStringLiteral("Vacances") : txtCfg(v, "libelle").toHtmlEscaped())
                                 + QStringLiteral("</b><br>Du ") + txtCfg(v, "date_debut") + QStringLiteral(" au ") + txtCfg(v, "date_fin"),
                             page);
        c->setObjectName(QStringLiteral("carteVacances"));
        ligne->addWidget(c, 1);
        auto* supprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("supprimerVacances"), page);
        connect(supprimer, &QPushButton::clicked, this,
                [this, v] { _confirmDelete(QStringLiteral("Supprimer cette période de vacances ?"), QStringLiteral("vacances_ecole"), txtCfg(v, "iu")); });
        ligne->addWidget(supprimer);
        l->addLayout(ligne);
    }
    if (n == 0) l->addWidget(videCentre(QStringLiteral("Aucune période de vacances."), page));
    l->addStretch();
    return page;
}

void ConfigPresenceEcoleScreen::redessiner()
{
    const bool charge = _chargements > 0;
    _progres->setVisible(charge);
    _onglets->setVisible(!charge);
    if (charge) return;
    const int courant = std::max(_onglets->currentIndex(), 0);
    while (_onglets->count() > 0) {
        QWidget* w = _onglets->widget(0);
        _onglets->removeTab(0);
        w->deleteLater();
    }
    _onglets->addTab(ongletProfils(), QStringLiteral("Horaires && jours"));
    _onglets->addTab(ongletFeries(), QStringLiteral("Jours fériés"));
    _onglets->addTab(ongletAnnee(), QStringLiteral("Année && vacances"));
    _onglets->setCurrentIndex(courant);
}
}
