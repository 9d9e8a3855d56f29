/* The 32-bit image: one flat block at offset 0 of its selectors, header
   first, then code, data and the zeroed data with the stack. */
ENTRY(_start)
SECTIONS
{
  . = 0;
  .header : { KEEP(*(.header)) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array)) KEEP(*(.ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) *(.got .got.plt) . = ALIGN(16); LONG(0x454E4421) . = ALIGN(16); }
  __image_file_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    . += 16;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    . += 262144;
    __stack_top = .;
    __bss_end = .;
  }
  __image_mem_end = .;
  /DISCARD/ : { *(.eh_frame) *(.eh_frame_hdr) *(.note*) *(.comment) *(.fini_array) *(.dtors) }
}
