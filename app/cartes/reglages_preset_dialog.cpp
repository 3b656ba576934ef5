/*
 * Lets the user scale the parts of a preset card with sliders while both faces are redrawn. A
 * slider writes its value into _face.reglage and calls rafraichir, which runs the stored closures
 * to bring sliders and percentages back in line with that tweak, then redraws. The reset button
 * takes the same path, so _face.reglage is the one state the widgets follow. ecrireReglages turns
 * the tweaks of several models into JSON text.
 */
#include "cartes/reglages_preset_dialog.h"
#include "components/elements_carte.h"
#include "components/icone.h"
#include "services/modele_carte.h"
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

using namespace cartes;

namespace {
// One slider's description; the pointer to member lets a single loop serve every scale.
struct Echelle {
    const char* section;
    const char* libelle;
    double ReglagePreset::* champ;
    double min, max;
    int divisions;
};
}

ReglagesPresetDialog::ReglagesPresetDialog(const FaceCarte& face, QWidget* parent)
    : DialogueCarte(QStringLiteral("reglagesPreset"), QStringLiteral("Tailles : ") + QString::fromUtf8(styles().at(qBound(0, face.modele, 9)).nom),
                    QStringLiteral("Appliquer"), parent),
      _face(face)
{
    const bool abonne = face.genre == Genre::Abonne;
    const Echelle echelles[] = {{"Texte (global)", "Échelle globale", &ReglagePreset::fs, 0.7, 1.5, 16},
                                {"Recto", "Photo", &ReglagePreset::ps, 0.6, 1.5, 18},
                                {"Recto", "Nom", &ReglagePreset::rns, 0.6, 1.8, 24},
                                {"Recto", "Infos", &ReglagePreset::ris, 0.6, 1.8, 24},
                                {"Verso", "QR code", &ReglagePreset::qs, 0.5, 1.5, 20},
                                {"Verso", "Nom", &ReglagePreset::vns, 0.6, 1.8, 24},
                                {"Verso", abonne ? "N° abonné" : "Matricule", &ReglagePreset::vms, 0.6, 1.8, 24}};
    // A heading is added whenever the section name changes, so rows of one section must stay next
    // to each other in the table.
    QString section;
    for (const Echelle& e : echelles) {
        if (section != QString::fromUtf8(e.section)) {
            section = QString::fromUtf8(e.section);
            this->section(section);
        }
        const Curseur c = curseurCompact(QString::fromUtf8(e.libelle), e.divisions, 92);
        // Two sliders are labelled "Nom": each is named after its section too.
        c.curseur->setObjectName(section + QLatin1Char(' ') + QString::fromUtf8(e.libelle));
        c.valeur->setObjectName(c.curseur->objectName() + QStringLiteral(" valeur"));
        // Each row's range and divisions give steps of 0.05, for example (1.5 - 0.7) / 16.
        const double pas = (e.max - e.min) / e.divisions;
        connect(c.curseur, &QSlider::valueChanged, this, [this, champ = e.champ, min = e.min, pas](int i) {
            // Rounding to two decimals removes floating-point residue: position 8 from 0.6 gives
            // exactly 1.
            _face.reglage.*champ = std::round((min + i * pas) * 100) / 100;
            rafraichir();
        });
        _misesAJour << [this, c, champ = e.champ, min = e.min, max = e.max, pas] {
            const double v = _face.reglage.*champ;
            // Without the blocker, setValue would fire valueChanged, write the clamped value back
            // into the tweak and enter rafraichir again.
            const QSignalBlocker b(c.curseur);
            // The inverse of the slider's formula: 1.0 on a scale from 0.6 gives 0.4 / 0.05,
            // position 8. lround matters because the quotient may land just under 8.
            c.curseur->setValue(int(std::lround((std::clamp(std::isfinite(v) ? v : min, min, max) - min) / pas)));
            c.valeur->setText(QString::number(std::llround(v * 100)) + QStringLiteral("%"));
        };
    }
    colonne()->addSpacing(6);
    _toutReinitialiser = new QPushButton(QStringLiteral("Réinitialiser tout"), contenu());
    _toutReinitialiser->setObjectName(QStringLiteral("Réinitialiser tout"));
    _toutReinitialiser->setFlat(true);
    poserIcone(_toutReinitialiser, QStringLiteral("restart_alt"), QColor(0x00, 0x20, 0x60));
    connect(_toutReinitialiser, &QPushButton::clicked, this, [this] {
        _face.reglage = ReglagePreset();
        rafraichir();
    });
    colonne()->addWidget(_toutReinitialiser, 0, Qt::AlignLeft);
    colonne()->addStretch();
    // Comes last because it needs every closure and the reset button to exist.
    rafraichir();
}

void ReglagesPresetDialog::rafraichir()
{
    for (const auto& f : _misesAJour) f();
    _toutReinitialiser->setVisible(!_face.reglage.neutre());
    apercuRecto()->setImage(imageFace(_face, true, 420));
    apercuVerso()->setImage(imageFace(_face, false, 420));
}

QString ecrireReglages(const QMap<int, ReglagePreset>& reglages)
{
    QByteArray texte("{");
    for (auto it = reglages.begin(); it != reglages.end(); ++it) {
        const ReglagePreset& r = it.value();
        // Neutral tweaks are left out, so a map holding nothing else gives "{}".
        if (r.neutre()) continue;
        // The size tells whether an entry was already written; the iterator could not, since the
        // first ones may have been skipped.
        if (texte.size() > 1) texte += ',';
        texte += '"' + QByteArray::number(it.key()) + "\":" + r.enTexte();
    }
    return QString::fromUtf8(texte + '}');
}
}
