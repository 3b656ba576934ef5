/*
 * Builds what the user reads after a stopped import from how many rows were handled, the total and
 * the failure caught.
 */
#include "ecran_import/import_interrompu.h"
#include "services/echec_base.h"

namespace zolt {

TexteArretImport texteArretImport(const std::exception_ptr& cause, int traitees, int total, const UniteImport& unite)
{
    TexteArretImport r;
    QString quoi;
    if (traitees <= 0) {
        quoi = unite.rienEcrit;
    } else {
        // With 800 of 1000 rows handled, 200 remain and the plural is used; 1000 of 1000 leaves
        // none, hence the sentence without a count.
        const int restants = total - traitees;
        quoi = restants == 1 ? QStringLiteral("Le dernier %1 du fichier n'a pas été écrit.").arg(unite.singulier)
               : restants > 1 ? QStringLiteral("Les %1 derniers %2 du fichier n'ont pas été écrits.").arg(restants).arg(unite.pluriel)
                              : QStringLiteral("L'import ne s'est pas terminé.");
        // What a re-run does with the rows already written: each import finds them by its own key.
        r.reprise = QStringLiteral("Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.");
    }
    try {
        // Rethrowing is how an exception_ptr gives access to its text; a null cause leaves the
        // plain sentence.
        if (cause) std::rethrow_exception(cause);
        r.erreur = quoi;
    } catch (const std::exception& e) {
        r.erreur = messageEchecBase(e, quoi);
    } catch (...) {
        // A failure outside std::exception carries no text to read, so an empty one stands in.
        r.erreur = messageEchecBase(std::runtime_error(""), quoi);
    }
    return r;
}
}
