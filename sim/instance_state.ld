/* Gathers the static data of the suite's libraries (archives named libts_*)
   into one region, so that the simulated PC can keep one image of it per
   program instance, as DOS gives every program its own memory. Sections
   with relocated pointers (.data.rel.*) stay out: the suite keeps none of
   its state there, and the sanitizers keep their large metadata there. */
SECTIONS
{
  .suite_state : ALIGN(64)
  {
    __suite_state_start = .;
    *libts_*.a:*(.data .data.[!r]* .bss .bss.* COMMON)
    . = ALIGN(16);
    __suite_state_end = .;
  }
}
INSERT AFTER .data;
