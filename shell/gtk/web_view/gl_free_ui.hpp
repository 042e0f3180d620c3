#pragma once

namespace lorvane::shell::gtk {

// Keeps the graphics library stack (the GL drivers and the compiler they bring) out of this
// process, for painting without compositing, where this process draws with cairo alone and
// only the web process renders. Call it before `gtk_init`, while this is the only thread.
// The web process and the programs started for the user are not affected: it changes no
// variable that a child process would see.
void keep_gl_out_of_this_process();

}  // namespace lorvane::shell::gtk
