#pragma once
// A camera for the tests: the camera channel answered from still pictures, each reading of the
// stream giving the next picture, so that the screens read codes through their real path.
#include "plateforme/camera.h"
#include "plateforme/canaux.h"
#include "services/pdf/codes_pdf.h"
#include <QCborArray>
#include <QCborMap>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace zolt::test {

struct CameraFactice {
    QList<AppareilVideo> appareils{{QStringLiteral("cam0"), QStringLiteral("Intégrée")}};
    QString permission = QStringLiteral("accorde");
    // The answer to a request, when it differs from the status.
    QString permissionDemandee;
    bool permissionEchoue = false;
    QString listeEchoue;          // the listing's error, when it fails
    QList<QImage> images;         // played in turn
    bool demarre = true;          // false: the camera never reports running
    QString erreurDemarrage;      // the stream's error, when it fails to start
    bool avecLampe = false;
    QString captureEchoue;        // the capture's error, when it fails
    QStringList appels;
    QList<QCborMap> ouvertures;
    int lampe = 0;
    bool enMarche = false;
    qint64 numero = 0;

    void installer()
    {
        Canaux::instance().enregistrer(QString::fromLatin1(canal::camera), gestionnaireCbor([this](const QString& m, const QCborValue& a) {
            appels << m;
            return repondre(m, a);
        }));
    }

    QImage imageCourante() const { return images.isEmpty() ? QImage() : images.at(int(numero % images.size())); }

    ReponseCanal repondre(const QString& m, const QCborValue& a)
    {
        if (m == QLatin1String("appareils")) {
            if (!listeEchoue.isEmpty()) return ReponseCanal::echec(QStringLiteral("erreur"), listeEchoue);
            QCborArray liste;
            for (const AppareilVideo& d : appareils) liste.append(QCborMap{{QStringLiteral("id"), d.id}, {QStringLiteral("nom"), d.nom}});
            return ReponseCanal::succes(liste);
        }
        if (m == QLatin1String("permission") || m == QLatin1String("demanderPermission")) {
            if (permissionEchoue) return ReponseCanal::echec(QStringLiteral("erreur"), QStringLiteral("service de permission absent"));
            return ReponseCanal::succes(m == QLatin1String("demanderPermission") && !permissionDemandee.isEmpty() ? permissionDemandee : permission);
        }
        if (m == QLatin1String("ouvrir")) {
            ouvertures << a.toMap();
            enMarche = true;
            return ReponseCanal::succes(qint64(ouvertures.size()));
        }
        if (m == QLatin1String("releve")) {
            if (!erreurDemarrage.isEmpty())
                return ReponseCanal::succes(QCborMap{{QStringLiteral("etat"), QStringLiteral("erreur")}, {QStringLiteral("erreur"), erreurDemarrage}});
            if (!enMarche) return ReponseCanal::succes(QCborMap{{QStringLiteral("etat"), QStringLiteral("arrete")}});
            if (!demarre) return ReponseCanal::succes(QCborMap{{QStringLiteral("etat"), QStringLiteral("demarrage")}});
            QCborMap r{{QStringLiteral("etat"), QStringLiteral("actif")}};
            if (!images.isEmpty()) {
                ++numero;
                r.insert(QStringLiteral("image"), imageVersCanal(imageCourante()));
                r.insert(QStringLiteral("numero"), numero);
            }
            return ReponseCanal::succes(r);
        }
        if (m == QLatin1String("capturer")) {
            if (!captureEchoue.isEmpty()) return ReponseCanal::echec(QStringLiteral("erreur"), captureEchoue);
            return ReponseCanal::succes(imageVersCanal(imageCourante()));
        }
        if (m == QLatin1String("lampe")) {
            if (!avecLampe) return ReponseCanal::echec(QStringLiteral("sans_lampe"), QStringLiteral("Pas de lampe"));
            ++lampe;
        }
        if (m == QLatin1String("demarrer")) enMarche = true;
        if (m == QLatin1String("arreter")) enMarche = false;
        return ReponseCanal::succes(true);
    }
};

// A camera picture: a white frame with codes drawn where given (libzint's shapes).
struct CodeDansImage {
    TypeCode type;
    QString texte;
    QRect boite;
};
inline QImage imageAvecCodes(const QSize& taille, const QList<CodeDansImage>& codes)
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const CodeDansImage& c : codes) CodesPdf::dessiner(p, c.boite, c.type, c.texte);
    p.end();
    return image;
}
}
