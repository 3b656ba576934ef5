// The learner form of the register: identity, placement, guardian, entry data and fees, checked
// and handed to the local or online save.
#include "components/barre_message.h"
#include "ecole/apprenants_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "medias/photo_picker_avatar.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace {

// The columns of the learner record, in the order the save builds it.
const char* const colonnesRecord[] = {"nom",      "postnom", "prenom",      "sexe",     "lieu_naissance", "date_naissance",
                                      "classe",   "section", "optiona",     "nom_pere", "nom_mere",       "tel_mere",
                                      "tel_pere", "tutaire", "tel_tutaire", "adresse",  "code",           "email",
                                      "date_entree", "annee_entree", "ecole_provenance", "tot_frais", "photo", "paye"};

QString valeurFormulaire(const std::optional<QVariantMap>& a, const char* c)
{
    return a ? texteOuVide(a->value(QString::fromLatin1(c))) : QString();
}

QString montantInitial(const std::optional<QVariantMap>& a, const char* c)
{
    if (!a || !a->contains(QString::fromLatin1(c)) || valeurVide(a->value(QString::fromLatin1(c)))) return QStringLiteral("0.00");
    return texteOuVide(a->value(QString::fromLatin1(c)));
}

// A date picked in a calendar, written 2012-03-05; nothing when cancelled.
void choisirDateDans(QLineEdit* champ, const QDate& max)
{
    QDialog d(champ->window());
    d.setObjectName(QStringLiteral("choixDate"));
    d.setWindowTitle(QStringLiteral("Choisir une date"));
    auto* l = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget(&d);
    cal->setLocale(QLocale(QLocale::French));
    cal->setDateRange(QDate(1900, 1, 1), max);
    const QDate aujourdhui = Horloge::maintenant().date();
    cal->setSelectedDate(aujourdhui > max ? max : aujourdhui);
    l->addWidget(cal);
    auto* ok = new QPushButton(QStringLiteral("OK"), &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    if (d.exec() == QDialog::Accepted) champ->setText(cal->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
}
}

void ApprenantsScreen::showApprenantDialog(const std::optional<QVariantMap>& apprenant)
{
    const bool edition = apprenant.has_value();
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("formulaireApprenant"));
    const QString titreTexte = edition ? QStringLiteral("Modifier") : QStringLiteral("Ajouter un ") + Terms::etudiantMin();
    d->setWindowTitle(titreTexte);
    d->setAccessibleName(titreTexte);
    d->resize(560, std::max(480, int(height() * 0.9)));
    auto* racine = new QVBoxLayout(d);
    auto* titre = new QLabel(titreTexte, d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    racine->addWidget(titre);
    auto* defilement = new QScrollArea(d);
    defilement->setWidgetResizable(true);
    auto* page = new QWidget(defilement);
    auto* form = new QFormLayout(page);
    defilement->setWidget(page);
    racine->addWidget(defilement, 1);

    QHash<QString, QLineEdit*> champs;
    auto texte = [&](const char* colonne, const QString& libelle, bool lectureSeule = false) {
        auto* e = new QLineEdit(valeurFormulaire(apprenant, colonne), page);
        e->setObjectName(QStringLiteral("champ_") + QString::fromLatin1(colonne));
        e->setAccessibleName(libelle);
        e->setReadOnly(lectureSeule);
        form->addRow(libelle, e);
        champs.insert(QString::fromLatin1(colonne), e);
        return e;
    };
    auto avecBouton = [&](QLineEdit* e, const QString& nom, const QString& libelle) {
        auto* b = new QPushButton(libelle, page);
        b->setObjectName(nom);
        b->setAccessibleName(libelle + QStringLiteral(" : ") + e->accessibleName());
        auto* ligne = new QHBoxLayout;
        const int rang = form->rowCount() - 1;
        auto* ancien = form->itemAt(rang, QFormLayout::FieldRole);
        form->removeItem(ancien);
        delete ancien;
        ligne->addWidget(e, 1);
        ligne->addWidget(b);
        form->setLayout(rang, QFormLayout::FieldRole, ligne);
        return b;
    };

    // The photo: shown from what is stored, replaced by a picked one only at the save.
    auto photoChoisie = std::make_shared<QString>();
    const QString photoStockee = valeurFormulaire(apprenant, "photo");
    QString adressePhoto = apprenant ? texteOuVide(apprenant->value(QStringLiteral("photo_url"))) : QString();
    if (adressePhoto.isEmpty() && !EcoleDataService::_isLocalPath(photoStockee)) adressePhoto = EcoleDataService::photoUrl(photoStockee);
    const QString initiales = (valeurFormulaire(apprenant, "nom").left(1) + valeurFormulaire(apprenant, "prenom").left(1)).toUpper();
    auto* avatar = new PhotoPickerAvatar(adressePhoto, photoStockee, initiales, 46, [photoChoisie](const QString& f) { *photoChoisie = f; }, page);
    form->addRow(avatar);
    auto* legende = new QLabel(QStringLiteral("Touchez pour ajouter / modifier la photo"), page);
    legende->setAlignment(Qt::AlignCenter);
    form->addRow(legende);
    texte("nom", QStringLiteral("Nom"));
    texte("postnom", QStringLiteral("Postnom"));
    texte("prenom", QStringLiteral("Prénom"));
    auto* genre = new QComboBox(page);
    genre->setObjectName(QStringLiteral("champ_sexe"));
    genre->setAccessibleName(QStringLiteral("Genre"));
    genre->addItems({QStringLiteral("M"), QStringLiteral("F")});
    genre->setPlaceholderText(QStringLiteral("Choisissez le genre"));
    genre->setCurrentIndex(genre->findText(valeurFormulaire(apprenant, "sexe")));
    form->addRow(QStringLiteral("Genre"), genre);
    texte("lieu_naissance", QStringLiteral("Lieu de naissance"));
    QLineEdit* naissance = texte("date_naissance", QStringLiteral("Date de naissance"), true);
    connect(avecBouton(naissance, QStringLiteral("choisirNaissance"), QStringLiteral("Choisir")), &QPushButton::clicked, naissance,
            [naissance] { choisirDateDans(naissance, Horloge::maintenant().date()); });
    QLineEdit* matricule = texte("code", QStringLiteral("Matricule"), true);
    if (!edition && matricule->text().isEmpty()) matricule->setText(_genMatricule());

    auto placement = std::make_shared<std::array<QString, 3>>();
    (*placement)[0] = valeurFormulaire(apprenant, "section");
    (*placement)[1] = valeurFormulaire(apprenant, "optiona");
    (*placement)[2] = valeurFormulaire(apprenant, "classe");
    auto* selecteur = new SectionOptionClasseSelector(
        [placement](auto s, auto o, auto c) {
            (*placement)[0] = s.value_or(QString());
            (*placement)[1] = o.value_or(QString());
            (*placement)[2] = c.value_or(QString());
        },
        true, (*placement)[0], (*placement)[1], (*placement)[2], page);
    form->addRow(selecteur);

    texte("nom_pere", QStringLiteral("Nom du père"));
    texte("nom_mere", QStringLiteral("Nom de la mère"));
    texte("tel_mere", QStringLiteral("Téléphone mère"));
    texte("tel_pere", QStringLiteral("Téléphone père"));
    texte("tutaire", QStringLiteral("Responsable direct"));
    texte("tel_tutaire", QStringLiteral("Téléphone du Responsable direct"));
    texte("adresse", QStringLiteral("Adresse"));
    texte("email", QStringLiteral("Email Responsable direct"));
    QLineEdit* provenance = texte("ecole_provenance", QStringLiteral("École de provenance"));
    provenance->setPlaceholderText(QStringLiteral("École d'où vient l'élève"));
    auto* suggestions = new QCompleter(ecolesDeProvenance(), provenance);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setFilterMode(Qt::MatchContains);
    provenance->setCompleter(suggestions);
    QLineEdit* entree = texte("date_entree", QStringLiteral("Date d'entrée"), true);
    connect(avecBouton(entree, QStringLiteral("choisirEntree"), QStringLiteral("Choisir")), &QPushButton::clicked, entree,
            [entree] { choisirDateDans(entree, QDate(2101, 1, 1)); });
    QLineEdit* anneeEntree = texte("annee_entree", Terms::annee() + QStringLiteral(" d'entrée"), true);
    if (!edition && anneeEntree->text().isEmpty())
        anneeEntree->setText(PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString()));
    QPushButton* choisirAnnee = avecBouton(anneeEntree, QStringLiteral("choisirAnnee"), QStringLiteral("Choisir"));
    QLineEdit* total = texte("tot_frais", QStringLiteral("Total frais"));
    total->setText(montantInitial(apprenant, "tot_frais"));
    // An attendance-card user sees the fee but may not change it.
    total->setReadOnly(cartesSeules());
    QLineEdit* paye = texte("paye", QStringLiteral("Payé"), true);
    paye->setText(montantInitial(apprenant, "paye"));
    // The placement boxes line up with the other fields: the selector's own rows take the form's
    // label column, without margins of their own.
    if (selecteur->layout()) selecteur->layout()->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> libelles;
    for (QFormLayout* f : {form, selecteur->findChild<QFormLayout*>()}) {
        if (!f) continue;
        f->setHorizontalSpacing(form->horizontalSpacing());
        f->setLabelAlignment(form->labelAlignment());
        for (int i = 0; i < f->rowCount(); ++i)
            if (QLayoutItem* it = f->itemAt(i, QFormLayout::LabelRole); it && it->widget()) libelles << it->widget();
    }
    int largeurLibelles = 0;
    for (QWidget* l : std::as_const(libelles)) largeurLibelles = std::max(largeurLibelles, l->sizeHint().width());
    for (QWidget* l : std::as_const(libelles)) l->setMinimumWidth(largeurLibelles);

    auto anneesEnCours = std::make_shared<bool>(false);
    auto choisirLAnnee = [](QPointer<ApprenantsScreen> self, QPointer<QLineEdit> champ, QPointer<QPushButton> bouton,
                            std::shared_ptr<bool> enCours) -> QCoro::Task<> {
        if (*enCours) co_return;
        *enCours = true;
        bouton->setEnabled(false);
        Lignes annees;
        bool echec = false;
        try {
            EcoleDataService donnees;
            annees = co_await donnees.getAnnees();
        } catch (const SqliteErreur& e) {
            echec = true;
            if (self) BarreMessage::afficher(self, messageEchecBase(e, QStringLiteral("Les années scolaires n'ont pas pu être chargées.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            echec = true;
            if (self) BarreMessage::afficher(self, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
        *enCours = false;
        if (!self || !champ) co_return;
        if (bouton) bouton->setEnabled(true);
        if (echec) co_return;
        if (annees.isEmpty()) {
            BarreMessage::afficher(self, QStringLiteral("Aucune année d'entrée disponible."), BarreMessage::neutre(), 4000);
            co_return;
        }
        const QString titreListe = QStringLiteral("Choisissez une ") + Terms::anneeScolaire().toLower();
        auto* liste = new QDialog(champ->window());
        liste->setAttribute(Qt::WA_DeleteOnClose);
        liste->setObjectName(QStringLiteral("choixAnnee"));
        liste->setWindowTitle(titreListe);
        auto* l = new QVBoxLayout(liste);
        l->addWidget(new QLabel(titreListe, liste));
        auto* entrees = new QListWidget(liste);
        entrees->setObjectName(QStringLiteral("listeAnnees"));
        entrees->setAccessibleName(titreListe);
        for (const auto& a : annees) {
            auto* item = new QListWidgetItem(texteOuVide(a.value(QStringLiteral("code"))) + QStringLiteral(" - ") + texteOuVide(a.value(QStringLiteral("nom"))),
                                             entrees);
            item->setData(Qt::UserRole, texteOuVide(a.value(QStringLiteral("code"))));
        }
        QObject::connect(entrees, &QListWidget::itemClicked, liste, [liste, champ](QListWidgetItem* i) {
            if (champ) champ->setText(i->data(Qt::UserRole).toString());
            liste->accept();
        });
        l->addWidget(entrees);
        liste->open();
    };
    connect(choisirAnnee, &QPushButton::clicked, d, [this, anneeEntree, choisirAnnee, anneesEnCours, choisirLAnnee] {
        choisirLAnnee(this, anneeEntree, choisirAnnee, anneesEnCours);
    });

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer->setDefault(true);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    racine->addLayout(boutons);

    const std::optional<QVariantMap> ligne = apprenant;
    // The paid figure is never typed: it goes back as the learner's row holds it.
    const double payeStocke = ligne ? nombres::lireNombreStrict(ligne->value(QStringLiteral("paye"))) : 0.0;
    auto sauver = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, QVariantMap record, bool edition, std::optional<QVariantMap> ligne,
                     QString photo) -> QCoro::Task<> {
        const bool enLigne = PreferencesService::instance().getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non"))
                             == QLatin1String("oui");
        // A picked photo goes to the server online, or into the photo folder; a failure keeps the
        // previous one and the learner is saved all the same.
        if (!photo.isEmpty()) {
            try {
                EcoleDataService donnees;
                donnees.refresh();
                QString valeur;
                if (enLigne) {
                    valeur = co_await donnees.uploadPhotoOnline(record.value(QStringLiteral("code")).toString(), photo);
                } else {
                    valeur = EcoleDataService::_localPhotosDir() + QStringLiteral("/apr_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".jpg");
                    if (!QFile::copy(photo, valeur)) throw ErreurEcole(QStringLiteral("copie impossible"));
                }
                record.insert(QStringLiteral("photo"), valeur);
            } catch (const std::exception& e) {
                if (self) BarreMessage::afficher(self, QStringLiteral("Photo non enregistrée : ") + texteErreurEcole(e), BarreMessage::rouge());
            }
            if (!self) co_return;
        }
        if (!enLigne) {
            // The local save reports its outcome itself, over the register.
            if (edition) record.insert(QStringLiteral("id"), ligne->value(QStringLiteral("id")));
            if (d) d->accept();
            co_await self->addOrUpdateApprenant(record, edition);
            co_return;
        }
        QPointer<QDialog> attente = new QDialog(d);
        attente->setObjectName(QStringLiteral("attenteEnregistrement"));
        attente->setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* l = new QVBoxLayout(attente);
        auto* barre = new QProgressBar(attente);
        barre->setRange(0, 0);
        l->addWidget(barre);
        l->addWidget(new QLabel(QStringLiteral("Veuillez patienter..."), attente));
        attente->setModal(true);
        attente->show();
        const bool ok = co_await self->enregistrerEnLigne(record, edition);
        delete attente.data();
        if (ok && d) d->accept();
    };
    connect(enregistrer, &QPushButton::clicked, d, [this, d, champs, genre, placement, edition, ligne, sauver, photoChoisie, payeStocke] {
        // Required fields are tested on their raw text: blanks pass.
        const QStringList requis{QStringLiteral("nom"),     QStringLiteral("prenom"),      QStringLiteral("date_naissance"),
                                 QStringLiteral("annee_entree"), QStringLiteral("adresse"), QStringLiteral("date_entree"),
                                 QStringLiteral("tel_tutaire"), QStringLiteral("tutaire")};
        bool manque = genre->currentText().isEmpty() || (*placement)[0].isEmpty() || (*placement)[1].isEmpty() || (*placement)[2].isEmpty();
        for (const QString& c : requis) manque = manque || champs.value(c)->text().isEmpty();
        if (manque) {
            showMyModal(QStringLiteral("Veuillez remplir les champs obligatoires."));
            return;
        }
        // The school fee is typed in the merchant's currency; one that does not read is refused
        // and the form stays as it is. A user who cannot change it keeps the stored figure.
        QLineEdit* total = champs.value(QStringLiteral("tot_frais"));
        const QString devise = PreferencesService::instance().getString(QStringLiteral("devise")).value_or(QString());
        nombres::Saisie totalLu{true, ligne ? nombres::lireNombreStrict(ligne->value(QStringLiteral("tot_frais"))) : 0.0, {}};
        if (!total->isReadOnly()) totalLu = nombres::lireSaisieMontant(total->text(), devise, {.videVautZero = true});
        if (!totalLu) {
            showMyModal(QStringLiteral("Total frais : ") + totalLu.erreur);
            return;
        }
        QString matricule = champs.value(QStringLiteral("code"))->text().trimmed();
        if (matricule.isEmpty()) matricule = edition ? texteOuVide(ligne->value(QStringLiteral("code"))) : _genMatricule();
        QVariantMap record;
        for (const char* c : colonnesRecord) {
            const QString cle = QString::fromLatin1(c);
            if (champs.contains(cle)) record.insert(cle, champs.value(cle)->text());
        }
        record.insert(QStringLiteral("sexe"), genre->currentText());
        record.insert(QStringLiteral("section"), (*placement)[0]);
        record.insert(QStringLiteral("optiona"), (*placement)[1]);
        record.insert(QStringLiteral("classe"), (*placement)[2]);
        record.insert(QStringLiteral("code"), matricule);
        const QString photo = ligne ? texteOuVide(ligne->value(QStringLiteral("photo"))) : QString();
        record.insert(QStringLiteral("photo"), photo.isEmpty() ? QStringLiteral("no") : photo);
        record.insert(QStringLiteral("tot_frais"), totalLu.valeur);
        record.insert(QStringLiteral("paye"), payeStocke);
        sauver(this, d, record, edition, ligne, *photoChoisie);
    });
    d->open();
}
}
