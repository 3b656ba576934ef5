#include "abonnes/abonnes_service_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/vue_liste.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString montant(double v, const QString& devise) { return nombres::montantDeuxDecimales(v) + QLatin1Char(' ') + devise; }
// A held value as the form shows it: a real keeps its point (5.0).
QString texteChamp(const QVariant& v) { return v.typeId() == QMetaType::Double ? nombres::reelCourt(v.toDouble()) : RegistreAbonnes::_s(v); }
}

AbonnesServiceScreen::AbonnesServiceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AbonnesServiceScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Abonnés"), this);
    barre->ajouterRetour(this);
    // The count stands under the title.
    _compte = new QLabel(barre);
    _compte->setObjectName(QStringLiteral("nombreAbonnes"));
    _compte->setStyleSheet(QStringLiteral("color:#e0e0e0;font-size:11px;"));
    const int place = barre->ligne()->indexOf(barre->titre());
    barre->ligne()->removeWidget(barre->titre());
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    titres->addWidget(barre->titre());
    titres->addWidget(_compte);
    barre->ligne()->insertLayout(place, titres, 1);
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un abonné (nom, IU, catégorie)..."));
    _recherche->setClearButtonEnabled(true);
    _recherche->addAction(icone(QStringLiteral("search")), QLineEdit::LeadingPosition);
    corps->addWidget(_recherche);
    _zone = bouton(QString(), this, QStringLiteral("barreZone"));
    _zone->setFlat(true);
    corps->addWidget(_zone);
    _progres = new QProgressBar(this);
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    _progres->setAccessibleName(QStringLiteral("Chargement"));
    corps->addWidget(_progres);
    _pages = new QStackedWidget(this);
    auto* aucun = new QLabel(QStringLiteral("Aucun abonné."), _pages);
    aucun->setObjectName(QStringLiteral("texteAucunAbonne"));
    aucun->setAlignment(Qt::AlignCenter);
    _pages->addWidget(aucun);
    _modele = new QStandardItemModel(0, 5, this);
    _modele->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Catégorie"), QStringLiteral("IU"), QStringLiteral("Total mensuel"),
                                        QStringLiteral("Total facture")});
    _vue = vueListe(_modele, QStringLiteral("listeAbonnes"), QStringLiteral("Abonnés"), _pages);
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _pages->addWidget(_vue);
    corps->addWidget(_pages, 1);
    auto* actions = new QHBoxLayout;
    _modifier = bouton(QStringLiteral("Modifier"), this, QStringLiteral("boutonModifier"));
    _supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("boutonSupprimer"));
    _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    _detail = bouton(QStringLiteral("Voir le détail"), this, QStringLiteral("boutonDetail"));
    auto* ajouter = bouton(QStringLiteral("+"), this, QStringLiteral("boutonAjouter"));
    ajouter->setAccessibleName(QStringLiteral("Nouvel abonné"));
    ajouter->setToolTip(QStringLiteral("Nouvel abonné"));
    ajouter->setMinimumSize(48, 48);
    for (auto* b : {_modifier, _supprimer, _detail}) {
        b->setEnabled(false);
        actions->addWidget(b);
    }
    actions->addStretch();
    actions->addWidget(ajouter);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _r.recherche = t;
        _r._applyFilter();
        montrer();
    });
    connect(_zone, &QPushButton::clicked, this, [this] { _choisirZone(); });
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAbonneForm(); });
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showAbonneForm(choisi());
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _confirmDelete(choisi());
    });
    connect(_detail, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showDetail(choisi());
    });
    connect(_vue, &QTableView::activated, this, [this] { _showDetail(choisi()); });
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool oui = !choisi().isEmpty();
        for (auto* b : {_modifier, _supprimer, _detail}) b->setEnabled(oui);
    });
    QTimer::singleShot(0, this, [this] { _init(); });
}

QVariantMap AbonnesServiceScreen::choisi() const
{
    const auto s = _vue->selectionModel()->selectedRows();
    return s.isEmpty() || s.first().row() >= _r.affiches.size() ? QVariantMap{} : _r.affiches.at(s.first().row());
}

void AbonnesServiceScreen::_snack(const QString& texte, const QColor& fond)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond);
}

void AbonnesServiceScreen::montrer()
{
    _compte->setText(QString::number(_r.tous.size()) + QStringLiteral(" enregistré·s"));
    _zone->setVisible(_r.parZone);
    _zone->setText(QStringLiteral("Zone : ") + (_r.zoneChoisie.isEmpty() ? QStringLiteral("Toutes les zones") : _r._zoneNom(_r.zoneChoisie)) +
                   QStringLiteral("   Changer"));
    _progres->setVisible(_chargement);
    _modele->removeRows(0, _modele->rowCount());
    for (const QVariantMap& a : std::as_const(_r.affiches)) {
        QString devise = RegistreAbonnes::_s(a.value(QStringLiteral("devise")));
        if (devise.isEmpty()) devise = _r.deviseUser;
        const double mensuel = RegistreAbonnes::_d(a.value(QStringLiteral("nombre_prestation"))) * RegistreAbonnes::_d(a.value(QStringLiteral("cout_unit_prestation")));
        const QString iu = RegistreAbonnes::_s(a.value(QStringLiteral("iu")));
        _modele->appendRow({new QStandardItem(RegistreAbonnes::_s(a.value(QStringLiteral("nom")))),
                            new QStandardItem(RegistreAbonnes::_s(a.value(QStringLiteral("categorie")))), new QStandardItem(iu),
                            new QStandardItem(montant(mensuel, devise)), new QStandardItem(_r._pendingTotalText(iu))});
    }
    _pages->setCurrentIndex(_r.affiches.isEmpty() && !_chargement ? 0 : 1);
}

QCoro::Task<> AbonnesServiceScreen::_init()
{
    QPointer<AbonnesServiceScreen> moi(this);
    _r.lirePreferences();
    co_await _r._chargerZones();
    if (!moi) co_return;
    co_await _fetchData();
    if (!moi) co_return;
    _pret = true;
    if (_r.parZone && !_r.zones.isEmpty() && ecranToujoursAffiche(this)) _choisirZone(true);
}

QCoro::Task<> AbonnesServiceScreen::_fetchData()
{
    QPointer<AbonnesServiceScreen> moi(this);
    _chargement = true;
    montrer();
    QString erreur;
    try {
        co_await _r._fetchData();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) _snack(QStringLiteral("Erreur chargement: ") + erreur, BarreMessage::rouge());
    _chargement = false;
    montrer();
}

FeuilleBas* AbonnesServiceScreen::_choisirZone(bool automatique)
{
    if (_r.zones.isEmpty()) {
        if (!automatique) _snack(QStringLiteral("Aucune zone. Créez-en dans Profil > Gérer les zones."), BarreMessage::orange());
        return nullptr;
    }
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("feuilleZones"));
    QListWidget* l = f->listeTitree(QStringLiteral("Choisir une zone"), QStringLiteral("listeChoixZones"));
    const auto ligne = [l](const QString& texte, const QString& valeur, bool marquee) {
        auto* i = new QListWidgetItem(texte, l);
        i->setData(Qt::UserRole, valeur);
        if (marquee) poserIcone(i, QStringLiteral("check"));
    };
    ligne(QStringLiteral("Toutes les zones"), QString(), _r.zoneChoisie.isEmpty());
    for (const QVariantMap& z : std::as_const(_r.zones)) {
        const QString iu = RegistreAbonnes::_s(z.value(QStringLiteral("iu")));
        ligne(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), iu, iu == _r.zoneChoisie);
    }
    QPointer<AbonnesServiceScreen> moi(this);
    connect(l, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* i) {
        const QString valeur = i->data(Qt::UserRole).toString();
        f->fermer();
        if (!moi) return;
        moi->_r.zoneChoisie = valeur;
        moi->_r._applyFilter();
        moi->montrer();
    });
    f->ouvrir();
    return f;
}

QDialog* AbonnesServiceScreen::_showAbonneForm(const QVariantMap& abonne)
{
    const bool nouveau = abonne.isEmpty();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("formulaireAbonne"));
    d->setWindowTitle(nouveau ? QStringLiteral("Nouvel abonné") : QStringLiteral("Modifier l'abonné"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    const auto champ = [&](const QString& libelle, const char* colonne, const QString& nom) {
        auto* e = new QLineEdit(nouveau ? QString() : texteChamp(abonne.value(QString::fromLatin1(colonne))), d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        form->addRow(libelle, e);
        return e;
    };
    const auto liste = [&](const QString& libelle, const QString& nom, const QStringList& choix, const QString& depart) {
        auto* c = new QComboBox(d);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        c->addItems(choix);
        c->setCurrentText(depart);
        form->addRow(libelle, c);
        return c;
    };
    auto* nom = champ(QStringLiteral("Nom de l'abonné"), "nom", QStringLiteral("champNom"));
    const QString categorieHeld = RegistreAbonnes::_s(abonne.value(QStringLiteral("categorie")));
    auto* categorie = liste(QStringLiteral("Catégorie"), QStringLiteral("choixCategorie"), RegistreAbonnes::categories(),
                            RegistreAbonnes::categories().contains(categorieHeld) ? categorieHeld : QStringLiteral("Société"));
    auto* telephone = champ(QStringLiteral("Téléphone"), "telephone", QStringLiteral("champTelephone"));
    auto* adresse = champ(QStringLiteral("Adresse"), "adresse", QStringLiteral("champAdresse"));
    auto* email = champ(QStringLiteral("Email"), "email", QStringLiteral("champEmail"));
    auto* nombre = champ(QStringLiteral("Nombre de prestations"), "nombre_prestation", QStringLiteral("champNombre"));
    auto* cout = champ(QStringLiteral("Coût unitaire de prestation"), "cout_unit_prestation", QStringLiteral("champCout"));
    QString deviseDepart = RegistreAbonnes::_s(abonne.value(QStringLiteral("devise")));
    if (deviseDepart.isEmpty()) deviseDepart = RegistreAbonnes::devises().contains(_r.deviseUser) ? _r.deviseUser : QStringLiteral("USD");
    if (!RegistreAbonnes::devises().contains(deviseDepart)) deviseDepart = QStringLiteral("USD");
    auto* devise = liste(QStringLiteral("Devise"), QStringLiteral("choixDevise"), RegistreAbonnes::devises(), deviseDepart);
    // The zone the form keeps until another is picked, even one no longer listed.
    const QString zoneHeld = RegistreAbonnes::_s(abonne.value(QStringLiteral("zone")));
    auto zoneValeur = std::make_shared<QString>(zoneHeld.isEmpty() ? _r.zoneChoisie : zoneHeld);
    if (_r.parZone && !_r.zones.isEmpty()) {
        auto* zone = new QComboBox(d);
        zone->setObjectName(QStringLiteral("choixZone"));
        zone->setAccessibleName(QStringLiteral("Zone"));
        zone->addItem(QStringLiteral("— Aucune zone —"), QString());
        for (const QVariantMap& z : std::as_const(_r.zones)) zone->addItem(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), RegistreAbonnes::_s(z.value(QStringLiteral("iu"))));
        zone->setCurrentIndex(qMax(0, zone->findData(*zoneValeur)));
        connect(zone, &QComboBox::activated, d, [zone, zoneValeur] { *zoneValeur = zone->currentData().toString(); });
        form->addRow(QStringLiteral("Zone"), zone);
    }
    auto* code = new QLineEdit(d);
    code->setObjectName(QStringLiteral("champMotDePasse"));
    code->setAccessibleName(QStringLiteral("Mot de passe de l'abonné"));
    code->setEchoMode(QLineEdit::Password);
    // The held code is a hash: the field starts empty and, left empty, keeps it.
    if (!nouveau) code->setPlaceholderText(QStringLiteral("Inchangé"));
    form->addRow(QStringLiteral("Mot de passe de l'abonné"), code);
    v->addLayout(form);
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(nouveau ? QStringLiteral("Enregistrer") : QStringLiteral("Modifier"), d, QStringLiteral("boutonValider"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<AbonnesServiceScreen> moi(this);
    connect(ok, &QPushButton::clicked, d, [=] {
        if (!moi) return;
        if (nom->text().trimmed().isEmpty()) {
            moi->_snack(QStringLiteral("Le nom est obligatoire."), BarreMessage::orange());
            return;
        }
        const QVariantMap valeurs{{QStringLiteral("nom"), nom->text().trimmed()},
                                  {QStringLiteral("categorie"), categorie->currentText()},
                                  {QStringLiteral("telephone"), telephone->text().trimmed()},
                                  {QStringLiteral("adresse"), adresse->text().trimmed()},
                                  {QStringLiteral("email"), email->text().trimmed()},
                                  {QStringLiteral("nombre_prestation"), RegistreAbonnes::_d(nombre->text().trimmed())},
                                  {QStringLiteral("cout_unit_prestation"), RegistreAbonnes::_d(cout->text().trimmed())},
                                  {QStringLiteral("devise"), devise->currentText()},
                                  {QStringLiteral("password"), code->text().trimmed()},
                                  {QStringLiteral("zone"), *zoneValeur}};
        d->accept();
        moi->ecrire(abonne, valeurs);
    });
    d->setModal(true);
    d->open();
    nom->setFocus();
    return d;
}

QCoro::Task<> AbonnesServiceScreen::ecrire(QVariantMap abonne, QVariantMap valeurs)
{
    QPointer<AbonnesServiceScreen> moi(this);
    const bool nouveau = abonne.isEmpty();
    QString erreur;
    try {
        if (nouveau) {
            auto t = _r._addAbonne(valeurs);
            co_await std::move(t);
        } else {
            auto t = _r._updateAbonne(abonne, valeurs);
            co_await std::move(t);
        }
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack((nouveau ? QStringLiteral("Erreur ajout: ") : QStringLiteral("Erreur modification: ")) + erreur, BarreMessage::rouge());
        co_return;
    }
    _snack(nouveau ? QStringLiteral("Abonné ajouté avec succès.") : QStringLiteral("Modification effectuée."), BarreMessage::vert());
    co_await _fetchData();
}

void AbonnesServiceScreen::_confirmDelete(const QVariantMap& abonne)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueSupprimerAbonne"));
    d->setWindowTitle(QStringLiteral("Supprimer"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(QStringLiteral("Supprimer l'abonné \"") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))) + QStringLiteral("\" ?"), d));
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(QStringLiteral("Supprimer"), d, QStringLiteral("boutonConfirmerSuppression"));
    ok->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<AbonnesServiceScreen> moi(this);
    connect(ok, &QPushButton::clicked, d, [d, moi, abonne] {
        d->accept();
        if (moi) moi->supprimer(abonne);
    });
    d->setModal(true);
    d->open();
}

QCoro::Task<> AbonnesServiceScreen::supprimer(QVariantMap abonne)
{
    QPointer<AbonnesServiceScreen> moi(this);
    QString erreur;
    try {
        auto t = _r._deleteAbonne(abonne);
        co_await std::move(t);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack(QStringLiteral("Erreur suppression: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    _snack(QStringLiteral("Abonné supprimé."), BarreMessage::vert());
    co_await _fetchData();
}

QDialog* AbonnesServiceScreen::_showDetail(const QVariantMap& abonne)
{
    if (abonne.isEmpty()) return nullptr;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("detailAbonne"));
    d->setWindowTitle(QStringLiteral("Détail de l'abonné"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(d);
    const QString devise = RegistreAbonnes::_s(abonne.value(QStringLiteral("devise")));
    const double nombre = RegistreAbonnes::_d(abonne.value(QStringLiteral("nombre_prestation")));
    const double cout = RegistreAbonnes::_d(abonne.value(QStringLiteral("cout_unit_prestation")));
    const QList<QPair<QString, QString>> lignes{
        {QStringLiteral("Nom"), RegistreAbonnes::_s(abonne.value(QStringLiteral("nom")))},
        {QStringLiteral("Catégorie"), RegistreAbonnes::_s(abonne.value(QStringLiteral("categorie")))},
        {QStringLiteral("N° IU"), RegistreAbonnes::_s(abonne.value(QStringLiteral("iu")))},
        {QStringLiteral("Téléphone"), RegistreAbonnes::_s(abonne.value(QStringLiteral("telephone")))},
        {QStringLiteral("Adresse"), RegistreAbonnes::_s(abonne.value(QStringLiteral("adresse")))},
        {QStringLiteral("Email"), RegistreAbonnes::_s(abonne.value(QStringLiteral("email")))},
        {QStringLiteral("Nombre de prestations"), texteChamp(abonne.value(QStringLiteral("nombre_prestation")))},
        {QStringLiteral("Coût unitaire"), montant(cout, devise)},
        {QStringLiteral("Total mensuel"), montant(nombre * cout, devise)},
        {QStringLiteral("Total facture (pending)"), _r._pendingTotalText(RegistreAbonnes::_s(abonne.value(QStringLiteral("iu"))))},
        {QStringLiteral("Date création"), RegistreAbonnes::_s(abonne.value(QStringLiteral("date_creation")))},
    };
    int i = 0;
    for (const auto& [libelle, valeur] : lignes) {
        auto* l = new QLabel(libelle, d);
        l->setMinimumWidth(150);
        auto* v = new QLabel(valeur.isEmpty() ? QStringLiteral("-") : valeur, d);
        v->setObjectName(QStringLiteral("detail") + QString::number(i++));
        v->setWordWrap(true);
        form->addRow(l, v);
    }
    d->setModal(true);
    d->open();
    return d;
}
}
