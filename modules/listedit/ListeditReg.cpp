// The Listedit module library; it registers no service.
#include "ListeditMod.h"

using listedit::TListeditMod;
QUILT_MODULE(TListeditMod)
