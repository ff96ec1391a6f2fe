<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TForm1</name>
    <message>
        <source>4442密码更改程序</source>
        <translation>4442 PSC Changer</translation>
    </message>
    <message>
        <source>发卡信息：</source>
        <translation>Issued cards:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>卡号</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>发卡状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>显示数据</source>
        <translation>Show data</translation>
    </message>
    <message>
        <source>读卡</source>
        <translation>Read card</translation>
    </message>
    <message>
        <source>自动发卡</source>
        <translation>Auto issue</translation>
    </message>
    <message>
        <source>发卡结束</source>
        <translation>Stop issuing</translation>
    </message>
    <message>
        <source>定时:</source>
        <translation>Timer:</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>密码设置</source>
        <translation>PSC</translation>
    </message>
    <message>
        <source>核对密码</source>
        <translation>Verify PSC</translation>
    </message>
    <message>
        <source>原密码</source>
        <translation>Old</translation>
    </message>
    <message>
        <source>按住显示密码</source>
        <translation>Hold to show the PSC</translation>
    </message>
    <message>
        <source>修改密码</source>
        <translation>Change PSC</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New</translation>
    </message>
    <message>
        <source>写卡</source>
        <translation>Write card</translation>
    </message>
    <message>
        <source>检测卡片</source>
        <translation>Detect card</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save files</translation>
    </message>
    <message>
        <source>通讯设置</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>读取地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>修改地址</source>
        <translation>Set address</translation>
    </message>
    <message>
        <source>设备蜂鸣</source>
        <translation>Beep</translation>
    </message>
    <message>
        <source>卡片重写</source>
        <translation>Rewrite card</translation>
    </message>
    <message>
        <source>设备版本：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>设备序列号：</source>
        <translation>Serial no.:</translation>
    </message>
</context>
<context>
    <name>cardtool::text</name>
    <message>
        <source>IC卡发卡演示程序</source>
        <translation>IC Card Issuing Demo</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>端口不能为空</source>
        <translation>The port must not be empty</translation>
    </message>
    <message>
        <source>打开串口失败</source>
        <translation>Cannot open the port</translation>
    </message>
    <message>
        <source>打开串口成功</source>
        <translation>Port opened</translation>
    </message>
    <message>
        <source>关闭串口成功</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>关闭串口失败</source>
        <translation>Cannot close the port</translation>
    </message>
    <message>
        <source>读取地址成功</source>
        <translation>Address read</translation>
    </message>
    <message>
        <source>修改设备地址成功</source>
        <translation>Device address changed</translation>
    </message>
    <message>
        <source>修改设备地址失败</source>
        <translation>Cannot change the device address</translation>
    </message>
    <message>
        <source> 密码位数不是6位 </source>
        <translation> The PSC is not 6 digits long </translation>
    </message>
    <message>
        <source> 新密码位数不是6位 </source>
        <translation> The new PSC is not 6 digits long </translation>
    </message>
    <message>
        <source> 密码不是十六进制数字 </source>
        <translation> The PSC is not hexadecimal </translation>
    </message>
    <message>
        <source> 新密码不是十六进制数字 </source>
        <translation> The new PSC is not hexadecimal </translation>
    </message>
    <message>
        <source> 校验密码成功</source>
        <translation> PSC verified</translation>
    </message>
    <message>
        <source> 校验密码失败,卡片错误计数为: </source>
        <translation> PSC verification failed, card error counter: </translation>
    </message>
    <message>
        <source> 是否校验了密码并确定要修改密码 </source>
        <translation> Have you verified the PSC, and do you want to change it? </translation>
    </message>
    <message>
        <source>请再次输入新密码</source>
        <translation>Type the new PSC again</translation>
    </message>
    <message>
        <source> 两次输入的新密码不一致 </source>
        <translation> The two new PSCs differ </translation>
    </message>
    <message>
        <source>修改密码成功</source>
        <translation>PSC changed</translation>
    </message>
    <message>
        <source>修改密码失败</source>
        <translation>Cannot change the PSC</translation>
    </message>
    <message>
        <source>请插入卡片</source>
        <translation>Insert a card</translation>
    </message>
    <message>
        <source>非4442卡，请换卡！</source>
        <translation>Not an SLE4442 card, change the card!</translation>
    </message>
    <message>
        <source> 修改密码失败,卡片错误计数为: </source>
        <translation> PSC change failed, card error counter: </translation>
    </message>
    <message>
        <source> 卡片下电失败,请检查卡片 </source>
        <translation> Cannot power the card off, check the card </translation>
    </message>
    <message>
        <source> 卡片上电失败,请检查卡片 </source>
        <translation> Cannot power the card on, check the card </translation>
    </message>
    <message>
        <source>发卡结束</source>
        <translation>Issuing stopped</translation>
    </message>
    <message>
        <source>,仅剩最后一次机会,未校验 </source>
        <translation>, one attempt left, not verified </translation>
    </message>
    <message>
        <source>读卡失败，暂不校验密码</source>
        <translation>Cannot read the card, PSC not presented yet</translation>
    </message>
    <message>
        <source>状态读取失败，等待确认卡片</source>
        <translation>Cannot read the status, waiting to confirm the card</translation>
    </message>
    <message>
        <source>无法确认是否换了卡片，新卡请取出重插</source>
        <translation>Cannot tell whether the card was changed; take a new card out and insert it again</translation>
    </message>
    <message>
        <source>未发卡</source>
        <translation>Not issued</translation>
    </message>
    <message>
        <source>已发卡</source>
        <translation>Issued</translation>
    </message>
    <message>
        <source>读卡片数据成功,卡号：</source>
        <translation>Card data read, card number: </translation>
    </message>
    <message>
        <source>写入卡片数据成功</source>
        <translation>Card data written</translation>
    </message>
    <message>
        <source>写入卡片数据失败</source>
        <translation>Cannot write the card data</translation>
    </message>
    <message>
        <source>检测到卡片</source>
        <translation>Card detected</translation>
    </message>
    <message>
        <source>没有检测到卡片</source>
        <translation>No card detected</translation>
    </message>
</context>
</TS>
