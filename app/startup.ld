/* The start-up code, placed first in .text, then shares its pages with the
   stubs every call into Qt goes through and with the code the loader runs
   before main (lld puts both after .text otherwise). */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
