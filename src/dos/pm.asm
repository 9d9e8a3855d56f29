; The protected-mode half of the extender's switching: the image's header and
; entry, the way into real mode and back, the entry of an IRQ that arrived in
; real mode, and the interrupt descriptor table's stubs (CPU exceptions,
; remapped IRQs, services 21h/61h/62h) that hand over to C++.
;
; nasm -f elf32

BITS 32

extern ExtenderMain, IrqDispatch, CpuException, Service21, Service61, Service62
extern __image_file_end, __image_mem_end, __bss_start, __bss_end, __stack_top
global RealSwitch, RealExit, CallNear, g_link, g_toRealCall, g_toRealIrqReturn, g_toRealExit
global g_isrTable

SEL_DATA equ 10h
SEL_ZERO equ 18h

; Every segment register on the image's data selector.
%macro LOAD_DATA_SELECTORS 0
        mov ax, SEL_DATA
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
%endmacro

section .header progbits alloc noexec nowrite align=4
        dd 49584851h                        ; "QHXI"
        dd _start
        dd __image_file_end
        dd __image_mem_end
        dd __stack_top
        dd pm_return
        dd pm_irq_from_real
        dd 0

section .data
align 4
g_link          dd 0                        ; the link block, as an image address
pm_esp          dd 0                        ; the stack of the code waiting in real mode
g_toRealCall    dd 0
                dw 20h
g_toRealIrqReturn dd 0
                dw 20h
g_toRealExit    dd 0
                dw 20h
fpu_control     dw 027Fh                    ; round to nearest, 53 bits, exceptions masked

section .bss
align 16
                resb 4096
exception_stack:

section .text
; ebx = the link block's linear address; interrupts are off.
global _start
_start:
        LOAD_DATA_SELECTORS
        mov esp, __stack_top
        cld
        mov edi, __bss_start
        mov ecx, __bss_end
        sub ecx, edi
        xor eax, eax
        rep stosb
        mov ax, SEL_ZERO
        mov fs, ax
        sub ebx, [fs:ebx + 12]              ; image address = linear - imageBase
        mov ax, SEL_DATA
        mov fs, ax
        mov [g_link], ebx
        fninit
        fldcw [fpu_control]                 ; doubles round as doubles: 53-bit precision
        push ebx
        call ExtenderMain
        jmp $

; void RealSwitch(): runs the real-mode call the link block describes. Called
; with interrupts off; they stay off on return.
RealSwitch:
        pushad
        push ds
        push es
        push fs
        push gs
        pushfd
        cli
        push dword [pm_esp]
        mov [pm_esp], esp
        jmp far [g_toRealCall]
pm_return:
        LOAD_DATA_SELECTORS
        mov esp, [pm_esp]
        pop dword [pm_esp]
        popfd
        pop gs
        pop fs
        pop es
        pop ds
        popad
        ret

; An IRQ that arrived in real mode: its handler runs below the stack of the
; code that waits in real mode; the interrupted real-mode stack is kept here
; across the handler, which may itself call real mode.
pm_irq_from_real:
        LOAD_DATA_SELECTORS
        mov esp, [pm_esp]
        mov ebx, [g_link]
        push dword [ebx + 52]
        movzx eax, byte [ebx + 50]
        cld
        push eax
        call IrqDispatch
        add esp, 4
        cli
        mov ebx, [g_link]
        pop dword [ebx + 52]
        jmp far [g_toRealIrqReturn]

; void RealExit(): to real mode for good (the loader exits with l_exit_code).
RealExit:
        cli
        jmp far [g_toRealExit]

; void CallNear(uint32_t target, Frame* regs): a near call with a register image
; (eax, ebx, ecx, edx, esi, edi), for BIOS code called in place.
CallNear:
        push ebp
        push ebx
        push esi
        push edi
        mov ebp, [esp + 24]
        push ebp
        mov eax, [ebp + 0]
        mov ebx, [ebp + 4]
        mov ecx, [ebp + 8]
        mov edx, [ebp + 12]
        mov esi, [ebp + 16]
        mov edi, [ebp + 20]
        call [esp + 24]
        pop ebp
        mov [ebp + 0], eax
        mov [ebp + 4], ebx
        mov [ebp + 8], ecx
        mov [ebp + 12], edx
        mov [ebp + 16], esi
        mov [ebp + 20], edi
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret

; ---------------------------------------------------------------- exceptions
%macro EXC 1
exc_%1:
%if %1 == 8 || (%1 >= 10 && %1 <= 14) || %1 == 17
%else
        push dword 0
%endif
        push dword %1
        jmp exception_common
%endmacro
%assign v 0
%rep 32
EXC v
%assign v v + 1
%endrep
exception_common:
        mov ax, SEL_DATA
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov eax, [esp]                      ; vector
        mov edx, [esp + 8]                  ; eip
        mov esp, exception_stack
        push edx
        push eax
        call CpuException
        jmp $

; ---------------------------------------------------------------- IRQs
%macro IRQ 1
irq_%1:
        push dword %1
        jmp irq_common
%endmacro
%assign v 0
%rep 16
IRQ v
%assign v v + 1
%endrep
irq_common:
        pushad
        push ds
        push es
        push fs
        push gs
        mov ax, SEL_DATA
        mov ds, ax
        mov es, ax
        cld
        push dword [esp + 48]
        call IrqDispatch
        add esp, 4
        pop gs
        pop fs
        pop es
        pop ds
        popad
        add esp, 4
        iretd

; ---------------------------------------------------------------- services
; The frame the C++ side sees: edi esi ebp esp ebx edx ecx eax gs fs es ds,
; then the caller's eip, cs, eflags.
%macro SERVICE 2
svc_%1:
        push ds
        push es
        push fs
        push gs
        pushad
        mov ax, SEL_DATA
        mov ds, ax
        mov es, ax
        cld
        push esp
        call %2
        add esp, 4
        popad
        pop gs
        pop fs
        pop es
        pop ds
%endmacro
SERVICE 21, Service21
        iretd
SERVICE 61, Service61
        iretd
SERVICE 62, Service62
        ; The interrupt number the caller pushed goes: the return frame moves up.
        push eax
        mov eax, [esp + 12]
        mov [esp + 16], eax
        mov eax, [esp + 8]
        mov [esp + 12], eax
        mov eax, [esp + 4]
        mov [esp + 8], eax
        pop eax
        add esp, 4
        iretd

section .data
align 4
g_isrTable:
%assign v 0
%rep 32
        dd exc_ %+ v
%assign v v + 1
%endrep
%assign v 0
%rep 16
        dd irq_ %+ v
%assign v v + 1
%endrep
        dd svc_21, svc_61, svc_62
