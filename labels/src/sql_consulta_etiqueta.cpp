/*
 * Holds, as constant strings, the SQL the label screens run; each takes its inputs as named binds
 * such as :numero_caixa, and nothing here executes them. The operation history unions eighteen
 * branches that all yield the same row shape. It groups identical rows so a repeated join result
 * shows once, numbers the rows with ROWNUM in ascending date order, and returns them highest
 * number first. That number is the SEQUENCIA_OPERACAO a history panel shows in its number box, so
 * the oldest operation is 1. Branches with fewer detail lines fill the rest with a blank or NULL.
 */
#include "korva/labels/sql_consulta_etiqueta.h"

namespace korva::labels::sql {

// The statement itself sets no order; the ORDER BY makes the first row the same on every server
// and under every plan when layouts share a key or a layout names a field twice.
const char* const kParametroCodigoBarras = R"SQL(SELECT /*PRG# 6312*/ i.*
  FROM korva_pcp.item_parametro_codigo_barras i,
       korva_pcp.parametro_codigo_barras p
 WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras
   AND p.campo_chave = :campo_chave
   AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, :coluna_relacionada)
 ORDER BY p.id_parametro_codigo_barras, i.id_item_parametro_codigo_barras)SQL";

// Used joined with the next piece: the trailing space here and the leading space there keep the
// table name and WHERE apart.
const char* const kImprimeEmpresaLinha1 =
    "select /*PRG# 6626*/ imprime_empresa from korva_pcp.parametro_numero_etiqueta ";
// Limits the read to the company bound to :codigo_empresa.
const char* const kImprimeEmpresaLinha2 = " where codigo_empresa = :codigo_empresa ";

// Unions a box's live record from lote_entrada with its reversed records from
// lote_entrada_estorno, both selected by :numero_caixa. Both branches give the same columns in the
// same order, with NULL or '' where a branch has no data. Joins marked (+) are outer joins, so a
// missing pallet, address, chamber, reception or requisition leaves those columns null instead of
// dropping the row; product, material and warehouse must exist. The slaughter destination is the
// record's procedencia or, failing that, the largest value over its unreversed quarter rows, and
// is then outer-joined to its abbreviation.
const char* const kLoteEntrada = R"SQL(SELECT TMP.*, DA.SIGLA
  FROM (SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao) DATA_PRODUCAO,
               to_char(nvl(l.Data_Etiqueta, i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS') data_etiqueta,
               pl.numero_lote || ' - ' || pl.descricao numero_lote,
               l.data_validade,
               l.quantidade,
               l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao, 1, 200) descricao,
               l.peso + l.tara_total PESO_BRUTO,
               l.peso PESO_LIQUIDO,
               decode(l.segunda_via, 1, '2ª VIA', '') SEGUNDA_VIA,
               l.sequencial_produto,
               m.codigo_almoxarifado,
               l.id_pallet,
               e.descricao endereco,
               c.descricao camara,
               l.usuario_cancelamento,
               l.data_cancelamento,
               r.data_recepcao,
               r.id_recepcao_produto,
               r.numero_nota_entrada nota_recepcao,
               ent.codigo_entidade || ' - ' || ent.nome entidade_recepcao,
               r.serie serie_recepcao,
               NULL data_faturamento,
               NULL sequencial_pedido,
               NULL nota_saida,
               NULL cliente,
               bo.data data_devolucao,
               bo.id_boletim_ocorrencia_dev,
               ne.nota_entrada,
               NULL data_estorno,
               '' usuario_estorno,
               '' motivo_estorno,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO') situacao_pallet,
               i.id_tabela_pcp,
               rpi.usuario usuario_requisicao,
               rp.data_movimento data_requisicao,
               rp.id_requisicao_produto numero_requisicao,
               l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome almoxarifado,
               nvl(l.procedencia,
                   (SELECT max(nvl(decode(q.banda, 1, r.procedencia_final,
                                          nvl(r.procedencia_final_b, r.procedencia_final)),
                                   la.id_destino_abate))
                      FROM korva_pcp.quarteio q,
                           korva_pec.registro_abate r,
                           korva_pec.lote_abate la
                     WHERE q.id_lote_entrada = l.id_lote_entrada
                       AND q.data_estorno IS NULL
                       AND r.id_registro_abate = q.id_registro_abate
                       AND la.id_lote_abate = r.id_lote_abate)) id_destino_abate,
               nvl(l.data_abate, l.data_producao) data_abate
          FROM korva_pcp.lote_entrada l,
               korva_ven.produto p,
               korva_mat.material m,
               korva_pcp.parametro_lote pl,
               korva_pcp.pallet pa,
               korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e,
               korva_mat.camara c,
               korva_ven.item_recepcao_produto ir,
               korva_ven.recepcao_produto r,
               korva_ven.entidade ent,
               korva_ven.item_lote_devolucao ild,
               korva_ven.boletim_ocorrencia_dev_item boi,
               korva_ven.boletim_ocorrencia_dev bo,
               korva_mat.nota_entrada ne,
               korva_ven.requisicao_produto_item rpi,
               korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_item_lote_devolucao = ild.id_item_lote_devolucao(+)
           AND ild.id_boletim_ocorrencia_dev_item = boi.id_boletim_ocorrencia_dev_item(+)
           AND boi.id_boletim_ocorrencia_dev = bo.id_boletim_ocorrencia_dev(+)
           AND bo.sequencial_nota_entrada = ne.sequencial_nota_entrada(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
        UNION ALL
        SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao) DATA_PRODUCAO,
               to_char(nvl(l.Data_Etiqueta, i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS') data_etiqueta,
               pl.numero_lote || ' - ' || pl.descricao numero_lote,
               l.data_validade,
               l.quantidade,
               l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao, 1, 200) descricao,
               l.peso + l.tara_total PESO_BRUTO,
               l.peso PESO_LIQUIDO,
               decode(l.segunda_via, 1, '2ª VIA', '') SEGUNDA_VIA,
               l.sequencial_produto,
               m.codigo_almoxarifado,
               l.id_pallet,
               e.descricao endereco,
               c.descricao camara,
               l.usuario_cancelamento,
               l.data_cancelamento,
               r.data_recepcao,
               r.id_recepcao_produto,
               r.numero_nota_entrada nota_recepcao,
               ent.codigo_entidade || ' - ' || ent.nome entidade_recepcao,
               r.serie serie_recepcao,
               NULL data_faturamento,
               NULL sequencial_pedido,
               NULL nota_saida,
               NULL cliente,
               NULL data_devolucao,
               NULL id_boletim_ocorrencia_dev,
               NULL nota_entrada,
               trunc(l.data_estorno) data_estorno,
               l.usuario_estorno,
               l.id_motivo_estorno || ' - ' || me.descricao motivo_estorno,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO') situacao_pallet,
               i.id_tabela_pcp,
               rpi.usuario usuario_requisicao,
               rp.data_movimento data_requisicao,
               rp.id_requisicao_produto numero_requisicao,
               l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome almoxarifado,
               NULL id_destino_abate,
               NULL data_abate
          FROM korva_pcp.lote_entrada_estorno l,
               korva_ven.produto p,
               korva_mat.material m,
               korva_pcp.parametro_lote pl,
               korva_pcp.pallet pa,
               korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e,
               korva_mat.camara c,
               korva_ven.item_recepcao_produto ir,
               korva_ven.recepcao_produto r,
               korva_ven.entidade ent,
               korva_ven.requisicao_produto_item rpi,
               korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm,
               korva_pcp.motivo_estorno_producao me
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
           AND l.id_motivo_estorno = me.id_motivo_estorno(+)) TMP,
       KORVA_PEC.DESTINO_ABATE DA
 WHERE DA.ID_DESTINO_ABATE(+) = TMP.ID_DESTINO_ABATE
 ORDER BY TMP.DATA_ETIQUETA DESC)SQL";

// Every branch gives: OPERACAO, NUMERO_CAIXA, ID_LOTE_ENTRADA, DATA_OPERACAO, LINHA_1 .. LINHA_6,
// STATUS, COR, PESO_OPERACAO.
const char* const kOperacoes = R"SQL(SELECT Y.OPERACAO, Y.DATA_OPERACAO,
       Y.LINHA_1, Y.LINHA_2, Y.LINHA_3, Y.LINHA_4, Y.LINHA_5, Y.LINHA_6,
       Y.ID_LOTE_ENTRADA, Y.STATUS, Y.COR, Y.PESO_OPERACAO, Y.SEQUENCIA_OPERACAO
  FROM (SELECT Z.*, ROWNUM SEQUENCIA_OPERACAO
          FROM (SELECT X.OPERACAO, X.DATA_OPERACAO,
                       X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4, X.LINHA_5, X.LINHA_6,
                       X.ID_LOTE_ENTRADA, X.STATUS, X.COR, X.PESO_OPERACAO || ' Kg' PESO_OPERACAO
                  FROM (
-- 1: production reversed
SELECT 'Estorno Produção' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO DATA_OPERACAO,
       'Usuário: ' || L.USUARIO_ESTORNO LINHA_1,
       'Motivo: ' || L.ID_MOTIVO_ESTORNO || ' - ' || ME.DESCRICAO LINHA_2,
       'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME LINHA_3,
       ' ' LINHA_4,
       'OP: ' || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO LINHA_5,
       ' ' LINHA_6,
       'Estornada' STATUS, 1 COR, TO_CHAR(L.PESO, 'FM9999.00') PESO_OPERACAO
  FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_MAT.ALMOXARIFADO A, KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO ME, KORVA_PCP.TABELA_PCP T
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO(+)
   AND L.ID_MOTIVO_ESTORNO = ME.ID_MOTIVO_ESTORNO(+)
   AND L.ID_TABELA_PCP = T.ID_TABELA_PCP(+)
   AND L.ID_RECEPCAO_PRODUTO IS NULL
   AND L.ID_BOLETIM_OCORRENCIA_DEV IS NULL
UNION ALL
-- 2: excluded by a physical return
SELECT 'Excluída - Devolução Física', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO,
       'Usuário: ' || L.USUARIO_ESTORNO,
       'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME,
       'B.O.: ' || L.ID_BOLETIM_OCORRENCIA_DEV,
       'Cliente: ' || C.CODIGO_CLIENTE || '-' || C.RAZAO_SOCIAL,
       ' ', ' ',
       'Excluída', 1, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_MAT.ALMOXARIFADO A, KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_FIN.CLIENTE C
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.ID_BOLETIM_OCORRENCIA_DEV IS NOT NULL
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
   AND L.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV(+)
   AND BO.CODIGO_CLIENTE = C.CODIGO_CLIENTE(+)
UNION ALL
-- 3: excluded from a product reception
SELECT 'Excluída - Recepção de Produtos', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO,
       'Usuário: ' || L.USUARIO_ESTORNO,
       'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME,
       'Recepção Nro.: ' || L.Id_Recepcao_Produto,
       'Fornecedor: ' || F.CODIGO_FORNECEDOR || '-' || F.RAZAO_SOCIAL,
       ' ', ' ',
       'Excluída', 1, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_MAT.ALMOXARIFADO A, KORVA_VEN.Recepcao_Produto RP, KORVA_MAT.FORNECEDOR F
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.ID_RECEPCAO_PRODUTO IS NOT NULL
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
   AND L.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO(+)
   AND RP.ID_ENTIDADE = F.ID_ENTIDADE(+)
UNION ALL
-- 4: each block or unblock
SELECT DECODE(H.BLOQUEADO, 1, 'Produção Bloqueada', 'Produção Desbloqueada'),
       L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, H.DATA_OPERACAO,
       NULL, NULL,
       'Usuário: ' || H.USUARIO,
       NULL,
       'Setor Responsável: ' || S.CODIGO_SETOR || ' - ' || S.DESCRICAO,
       DECODE(H.BLOQUEADO, 1, 'Motivo Bloqueio: ', 'Motivo Desbloqueio: ')
           || MO.CODIGO_MOTIVO_BLOQUEIO || ' - ' || MO.DESCRICAO,
       DECODE(H.BLOQUEADO, 1, 'Bloqueada', 'Desbloqueada'),
       DECODE(H.BLOQUEADO, 1, 1, 0),
       TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA H,
       KORVA_PCP.SETOR_INDUSTRIA S, KORVA_PCP.MOTIVO_BLOQUEIO MO
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.ID_LOTE_ENTRADA = H.ID_LOTE_ENTRADA
   AND H.ID_SETOR_INDUSTRIA = S.ID_SETOR_INDUSTRIA
   AND H.ID_MOTIVO_BLOQUEIO = MO.ID_MOTIVO_BLOQUEIO
UNION ALL
-- 5: reception with an entry invoice
SELECT 'Recepção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
       'Nota Fiscal: ' || NE.ESPECIE || ' - ' || R.NUMERO_NOTA_ENTRADA || ' - Série: ' || R.SERIE,
       'Categoria: ' || CNE.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || CNE.DESCRICAO,
       'Fornecedor: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
       'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO,
       ' ', ' ',
       'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT,
       KORVA_MAT.FORNECEDOR FORN, KORVA_MAT.NOTA_ENTRADA NE, KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
   AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
   AND ENT.ID_ENTIDADE = FORN.ID_ENTIDADE
   AND R.NUMERO_NOTA_ENTRADA = NE.NOTA_ENTRADA
   AND R.SERIE = NE.SERIE
   AND NE.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR
   AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = CNE.SEQUENCIAL_CATEGORIA_ENTRADA
UNION ALL
-- 6: reception without an entry invoice
SELECT 'Recepção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
       'Nota Fiscal: ',
       'Categoria: ',
       'Fornecedor: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
       'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO,
       ' ', ' ',
       'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
   AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
   AND R.SEQUENCIAL_NOTA_SAIDA IS NULL
   AND NOT EXISTS (SELECT 1
                     FROM korva_mat.nota_entrada ne, korva_mat.fornecedor f
                    WHERE ne.codigo_fornecedor = f.codigo_fornecedor
                      AND f.id_entidade = r.id_entidade
                      AND ne.nota_entrada = r.numero_nota_entrada
                      AND ne.serie = r.serie)
UNION ALL
-- 7: reception of a cancelled electronic invoice
SELECT 'Recepção - NFe Cancelada', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
       'Nota Fiscal: ' || NS.NOTA_SAIDA || ' Série: ' || ns.serie,
       'Categoria: ' || cp.sequencial_categoria_pedido || ' - ' || cp.descricao,
       'Cliente: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
       'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO,
       'Data Cancelamento: ' || ns.data_cancelamento,
       ' ',
       'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT,
       KORVA_MAT.NOTA_SAIDA NS, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_FIN.CLIENTE CL
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
   AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
   AND NS.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
   AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
   AND NOT EXISTS (SELECT 1
                     FROM korva_mat.nota_entrada ne, korva_mat.fornecedor f
                    WHERE ne.codigo_fornecedor = f.codigo_fornecedor
                      AND f.id_entidade = r.id_entidade
                      AND ne.nota_entrada = r.numero_nota_entrada
                      AND ne.serie = r.serie)
UNION ALL
-- 8: shipment
SELECT 'Expedição', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, ITL.DATA_MOVIMENTACAO,
       'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO,
       'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
       'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
       ' ',
       'Usuário: ' || ITL.USUARIO_CRIACAO,
       ' ',
       'Expedida', 0, TO_CHAR(ITL.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
       KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_FIN.CLIENTE CL
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE
   AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
   AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
   AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
   AND PE.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
UNION ALL
-- 9: invoicing
SELECT 'Faturamento', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, NVL(NFE.DATA_CRIACAO, PE.DATA_FATURAMENTO),
       'Nota Fiscal: ' || NS.ESPECIE || ' - ' || NS.NOTA_SAIDA || ' - Série: ' || NS.SERIE,
       'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
       'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
       'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO,
       ' ', ' ',
       'Vendida', 2, TO_CHAR(ITL.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
       KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, KORVA_FIN.CLIENTE CL,
       KORVA_NFE.NOTA_FISCAL NFE
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE
   AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
   AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
   AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
   AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
   AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
   AND NFE.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL
UNION ALL
-- 10: return
SELECT 'Devolução', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
       'Nota Fiscal: ' || NE.ESPECIE || ' - ' || NE.NOTA_ENTRADA || ' - Série: ' || NE.SERIE,
       'Categoria: ' || CNE.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || CNE.DESCRICAO,
       'Cliente: ' || NE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
       'B.O.: ' || BO.ID_BOLETIM_OCORRENCIA_DEV,
       ' ', ' ',
       'Devolvida', 0, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_LOTE_DEVOLUCAO ILD, KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BOI,
       KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_MAT.NOTA_ENTRADA NE,
       KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE, KORVA_FIN.CLIENTE CL
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_ITEM_LOTE_DEVOLUCAO = ILD.ID_ITEM_LOTE_DEVOLUCAO
   AND ILD.ID_BOLETIM_OCORRENCIA_DEV_ITEM = BOI.ID_BOLETIM_OCORRENCIA_DEV_ITEM
   AND BOI.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV
   AND BO.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA(+)
   AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = CNE.SEQUENCIAL_CATEGORIA_ENTRADA(+)
   AND NE.CODIGO_CLIENTE = CL.CODIGO_CLIENTE(+)
UNION ALL
-- 11: requisition
SELECT 'Requisição', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, RP.DATA_MOVIMENTO,
       'Nro Requisição: ' || RP.ID_REQUISICAO_PRODUTO,
       'Usuário: ' || RPI.USUARIO,
       ' ', ' ', ' ', ' ',
       'Requisitada', 2, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.REQUISICAO_PRODUTO_ITEM RPI, KORVA_VEN.REQUISICAO_PRODUTO RP
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_REQUISICAO_PRODUTO_ITEM = RPI.ID_REQUISICAO_PRODUTO_ITEM
   AND RPI.ID_REQUISICAO_PRODUTO = RP.ID_REQUISICAO_PRODUTO
UNION ALL
-- 12: cancelled by an inventory count
SELECT 'Cancelada em Inventário', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, I.DATA_FIM_CONTAGEM,
       'Nro Inventário: ' || I.ID_INVENTARIO,
       'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME,
       ' ', ' ', ' ', ' ',
       'Cancelada', 1, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_PCP.INVENTARIO_CANCELADAS IC, KORVA_PCP.INVENTARIO_PRODUTO IPDT,
       KORVA_PCP.INVENTARIO I, KORVA_MAT.ALMOXARIFADO ALM
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_LOTE_ENTRADA = IC.ID_LOTE_ENTRADA
   AND IC.ID_INVENTARIO_PRODUTO = IPDT.ID_INVENTARIO_PRODUTO
   AND IPDT.ID_INVENTARIO = I.ID_INVENTARIO
   AND I.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO
UNION ALL
-- 13: cancelled outside an inventory
SELECT 'Cancelada', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_MOVIMENTACAO_SAIDA,
       'Usuário Cancelamento: ' || L.USUARIO_CANCELAMENTO,
       'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME,
       ' ', ' ', ' ', ' ',
       'Cancelada', 1, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_MAT.ALMOXARIFADO ALM
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO
   AND L.CANCELADO = 1
   AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.INVENTARIO_CANCELADAS IC
                    WHERE IC.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
   AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO OP
                    WHERE PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                      AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO)
UNION ALL
-- 14: sent to storage
SELECT 'Enviada Para Armazenagem', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
       NVL(NFE.DATA_CRIACAO, PE.DATA_FATURAMENTO) + (1/24/60/60),
       'Nota Fiscal: ' || NS.ESPECIE || ' - ' || NS.NOTA_SAIDA || ' - Série: ' || NS.SERIE,
       'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
       'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
       'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO,
       ' ', ' ',
       'Armazenada', 2, TO_CHAR(ITL.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
       KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, KORVA_FIN.CLIENTE CL,
       KORVA_NFE.NOTA_FISCAL NFE
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM = ITL.ID_ITEM_PEDIDO_LOTE
   AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
   AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
   AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
   AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
   AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
   AND NFE.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL
   AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM IS NOT NULL
   AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
   AND L.CANCELADO = 0
UNION ALL
-- 15: consumed by a production order
SELECT 'Consumo em O.P.', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, PD.DATA_MOVIMENTO,
       'O.P.: ' || TP.ID_TABELA_PCP,
       'Linha de Produção: ' || LPC.ID_LINHA_PRODUCAO || ' - ' || LPC.DESCRICAO,
       'Descrição: ' || TP.DESCRICAO,
       'Família: ' || FAM.CODIGO_FAMILIA || ' - ' || FAM.DESCRICAO,
       'Usuário: ' || pd.usuario,
       'Data Movimentação: ' || to_char(l.data_movimentacao_saida, 'dd/mm/yyyy hh24:mi:ss'),
       'Consumida Produção', 2, TO_CHAR(PD.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
       KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO OP, KORVA_PCP.TABELA_PCP TP,
       KORVA_PCP.LINHA_PRODUCAO LPC, KORVA_PCP.FAMILIA FAM
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
   AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP
   AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO
   AND TP.ID_FAMILIA = FAM.ID_FAMILIA(+)
UNION ALL
-- 16: quarter anomalies, the first six reasons on one row
SELECT D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, MAX(D.DATA_OPERACAO),
       MAX(D.LINHA_1), MAX(D.LINHA_2), MAX(D.LINHA_3), MAX(D.LINHA_4), MAX(D.LINHA_5), MAX(D.LINHA_6),
       MAX(D.STATUS), MAX(D.COR), D.PESO_OPERACAO
  FROM (SELECT 'Desclassificação Quartos' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
               TRUNC(H.DATA_DESCLASSIFICACAO) DATA_OPERACAO,
               DECODE(ROWNUM, 1, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_1,
               DECODE(ROWNUM, 2, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_2,
               DECODE(ROWNUM, 3, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_3,
               DECODE(ROWNUM, 4, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_4,
               DECODE(ROWNUM, 5, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_5,
               DECODE(ROWNUM, 6, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_6,
               'Quarto Desclassificado' STATUS, 2 COR, TO_CHAR(L.PESO, 'FM9999.00') PESO_OPERACAO
          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H,
               KORVA_PEC.MOTIVO_DESCLASSIFICACAO M
         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
           AND H.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
           AND M.SIGLA = H.MOTIVO_DESCLASSIFICACAO) D
 GROUP BY D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, D.PESO_OPERACAO
UNION ALL
-- 17: production
SELECT 'Produção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
       'O.P.: ' || TP.ID_TABELA_PCP,
       'Linha de Produção: ' || LPC.ID_LINHA_PRODUCAO || ' - ' || LPC.DESCRICAO,
       'Descrição: ' || TP.DESCRICAO,
       'Família: ' || FAM.CODIGO_FAMILIA || ' - ' || FAM.DESCRICAO,
       ' ', ' ',
       'Produzida', 0, TO_CHAR(L.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.TABELA_PCP TP, KORVA_PCP.LINHA_PRODUCAO LPC,
       KORVA_PCP.FAMILIA FAM
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
   AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
   AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL
   AND L.ID_TABELA_PCP = TP.ID_TABELA_PCP
   AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO
   AND TP.ID_FAMILIA = FAM.ID_FAMILIA(+)
UNION ALL
-- 18: reclassified by a store transformation
SELECT 'Reclassificação', LE.NUMERO_CAIXA, LE.ID_LOTE_ENTRADA, NVL(TP.DATA_FECHAMENTO, TP.DATA),
       'Transformação Loja: ' || TP.ID_TRANSFORMACAO_PRODUTO,
       'Almoxarifado Destino: ' || AL.CODIGO_ALMOXARIFADO || ' - ' || AL.NOME,
       'Produto Destino: ' || P.CODIGO_PRODUTO || ' - ' || substr(P.DESCRICAO, 1, 60),
       ' ',
       'Quantidade de Peças: ' || TPI.QUANTIDADE_CONFERIDA,
       ' ',
       'Reclassificado', 0, TO_CHAR(LE.PESO, 'FM9999.00')
  FROM KORVA_PCP.LOTE_ENTRADA LE, KORVA_PCP.TRANSFORMACAO_PRODUTO_ITEM TPI,
       KORVA_PCP.TRANSFORMACAO_PRODUTO TP, KORVA_VEN.PRODUTO P, KORVA_MAT.ALMOXARIFADO AL
 WHERE LE.NUMERO_CAIXA = :NUMERO_CAIXA
   AND LE.ID_LOTE_ENTRADA = TPI.ID_LOTE_ENTRADA
   AND TPI.ID_TRANSFORMACAO_PRODUTO = TP.ID_TRANSFORMACAO_PRODUTO
   AND P.SEQUENCIAL_PRODUTO = TP.PRODUTO_ORIGEM
   AND AL.CODIGO_ALMOXARIFADO = TP.ALMOXARIFADO_DESTINO
                       ) X
                 GROUP BY X.ID_LOTE_ENTRADA, X.OPERACAO, X.DATA_OPERACAO,
                          X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4, X.LINHA_5, X.LINHA_6,
                          X.STATUS, X.COR, X.PESO_OPERACAO
                 ORDER BY X.DATA_OPERACAO, X.ID_LOTE_ENTRADA) Z) Y
 ORDER BY Y.SEQUENCIA_OPERACAO DESC)SQL";

}  // namespace korva::labels::sql
