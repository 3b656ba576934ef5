#pragma once
#include "ecole/carte_eleve.h"
#include "cartes/carte_designer_screen.h"
#include <QList>
#include <QPointer>
#include <memory>

namespace zolt {
class EcoleDataService;

// The student card designer: the card designer worded for a learner (his class, section and
// option names, the school year, the school's mention), with the school's own preference keys
// and template bundles, and the learner's photo stored through the school's data service.
class CarteEleveScreen : public CarteDesignerScreen {
    Q_OBJECT
public:
    // `eleve` is the learner shown; `eleves` the list a mass run prints (absent for one learner).
    explicit CarteEleveScreen(const QVariantMap& eleve = {}, const QVariantList& eleves = {}, QWidget* parent = nullptr);
    // The screen's arguments as the learners screen gives them.
    static CarteEleveScreen* depuisArguments(const QVariantMap& arguments);

    const carte_eleve::Textes& textes() const { return _textes; }
    // The names of the shown learner's section, option and class, and the school year of his
    // entry when it names one; the raw codes when a list cannot be loaded.
    QCoro::Task<> _resolveNames();
    // Whether the start (names resolved) has ended.
    bool charge() const { return _charge; }

protected:
    std::optional<cartes::DonneesCarte> donneesPropres(const QVariantMap& eleve, cartes::CibleFace cible) const override;
    QCoro::Task<std::pair<QString, QString>> stockerPhoto(QString fichier) override;
    QCoro::Task<> avantMasse() override;

private:
    static Profil profilEcole();
    QCoro::Task<> demarrer();
    // Sections, options and classes; why one of them could not be loaded, empty when all were.
    QCoro::Task<QString> chargerListes();

    std::shared_ptr<EcoleDataService> _donnees;
    carte_eleve::Textes _textes;
    Lignes _sections, _options, _classes;
    bool _listesChargees = false, _charge = false;
    QPointer<QWidget> _chargement;
    QList<QPointer<QWidget>> _masques;
};
}
