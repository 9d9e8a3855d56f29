/* The core's code and the virtual PC's, ahead of everything else and from a
   page boundary, so that where their loops fall in the instruction cache,
   the op cache and the branch predictor's tables hangs on their own code
   alone and not on the size of the host, main or the PLT before them.
   (A few hundred bytes more of host moved the show by about 3 %.) Added to
   the linker's own script, not in place of it. */
SECTIONS
{
  .text.core ALIGN(4096) :
  {
    *libhorizon_core.a:*(.text .text.*)
    *libhorizon_platform.a:*(.text .text.*)
  }
}
INSERT BEFORE .text;
